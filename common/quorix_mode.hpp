// The Quorix_768 mode, written once for every implementation: message
// preparation and padding, the absorb loop, the last-block assembly, the
// length injection, the phase schedule and the digest extraction.
//
// An implementation supplies only its state representation and cell
// arithmetic through a policy type P:
//
//   using State = ...;                                  working state
//   static State load_iv(state_4x4 *work);              state := Quorix_IV
//   static void absorb(State &, const uint8_t *block);  64 bytes into cells 0, 5, 10, 15
//   static void round(State &, uint64_t key_low, int index);   one round of P
//   static void inject_length(State &, uint64_t bits);  bits into the low words of 0, 5, 10, 15
//   static void store(State &, state_4x4 *work);        final state into *work
//   static void zero_word(uint8_t *word);               clear one 16-byte block word
//
// The hash units are linked into plain C programs, so nothing here may need
// the C++ runtime: no exceptions, no new, no RTTI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "quorix/crypt_hash.h"
#include "quorix_tables.hpp"

namespace quorix {
// Internal linkage: every implementation unit gets its own copy, compiled
// with that unit's instruction-set flags.  Shared inline definitions would
// let the linker pick a vector-built copy for a baseline unit.
namespace {

inline constexpr std::size_t kBlockBytes = 64;
inline constexpr std::size_t kWordBytes = 16;
inline constexpr std::size_t kDigestBytes = QUORIX_768_DIGEST_BYTES;
inline constexpr std::size_t kSlackBytes = QUORIX_768_SLACK_BYTES;
inline constexpr int kRoundsPerBlock = 11;
inline constexpr int kRoundsAfterLength = 15;
inline constexpr int kFinalRounds = 11;
inline constexpr uint64_t kBlockKey = 0, kLengthKey = 3, kFinalKey = 4;
inline constexpr int kDigestCells[6] = {0, 3, 6, 9, 13, 15};

// ceil(bits / 8) without the wrap-around of (bits + 7) / 8 near 2^64.
constexpr uint64_t message_bytes(uint64_t bits) { return bits / 8 + (bits % 8 != 0 ? 1 : 0); }

// Writes the single padding bit after the last message bit of `buf`, which
// holds message_bytes(bits) message bytes and at least one more byte.  With
// r = bits mod 8 the pad is byte bits/8 = 0x80 (r = 0), or the last message
// byte keeps its r leading bits, gets the next bit set and the rest cleared.
inline void write_padding_bit(uint8_t *buf, uint64_t bits) {
    const uint64_t p = bits / 8;
    const unsigned r = static_cast<unsigned>(bits % 8);
    if (r == 0) {
        buf[p] = 0x80;
    } else {
        const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - r));
        buf[p] = static_cast<uint8_t>((buf[p] & keep) | (1u << (7 - r)));
    }
}

// Builds the last block from the `rest` = L - T message bytes that remain
// after the whole blocks (0 to 63) without reading past byte L, the byte after
// the message.  r = bits mod 8 tells whether that byte is the pad 0x80.
template <class P>
inline void assemble_last_block(const uint8_t *tail, uint64_t rest, unsigned r,
                                uint8_t block[kBlockBytes]) {
    const std::size_t whole_words = static_cast<std::size_t>(rest / kWordBytes);
    const std::size_t q = static_cast<std::size_t>(rest % kWordBytes);
    std::memcpy(block, tail, whole_words * kWordBytes);
    uint8_t *word = block + whole_words * kWordBytes;
    P::zero_word(word);
    if (q != 0) {
        // The remaining message bytes and the byte after them (pad or zero).
        std::memcpy(word, tail + whole_words * kWordBytes, q + 1);
    } else if (r == 0) {
        word[0] = 0x80;  // whole-byte message ending on a word: the pad opens a word
    }
    for (std::size_t k = whole_words + 1; k < kBlockBytes / kWordBytes; ++k)
        P::zero_word(block + k * kWordBytes);
}

// The state handling of implementations that work on the caller's state in
// memory: the initial value is copied in and the final state is already
// there.  Such a policy adds absorb, round and inject_length.
struct StateInPlace {
    using State = state_4x4 *;
    static State load_iv(state_4x4 *work) {
        std::memcpy(work, Quorix_IV, sizeof *work);
        return work;
    }
    static void store(State &, state_4x4 *) {}
    static void zero_word(uint8_t *word) { std::memset(word, 0, kWordBytes); }
};

template <class P>
inline void run_rounds(typename P::State &s, uint64_t key_low, int count) {
    for (int i = 0; i < count; ++i) P::round(s, key_low, i);
}

// The mode over a buffer prepared by crypt_hash_768 (bytes 0 .. L read).
template <class P>
inline void run_mode(const uint8_t *prepared, uint64_t bits, uint8_t *digest, state_4x4 *work) {
    typename P::State s = P::load_iv(work);
    const uint64_t length = message_bytes(bits);
    uint64_t offset = 0;
    for (; length - offset >= kBlockBytes; offset += kBlockBytes) {
        P::absorb(s, prepared + offset);
        run_rounds<P>(s, kBlockKey, kRoundsPerBlock);
    }
    alignas(16) uint8_t block[kBlockBytes];
    assemble_last_block<P>(prepared + offset, length - offset, static_cast<unsigned>(bits % 8),
                           block);
    P::absorb(s, block);
    run_rounds<P>(s, kBlockKey, kRoundsPerBlock);

    P::inject_length(s, bits);
    run_rounds<P>(s, kLengthKey, kRoundsAfterLength);
    run_rounds<P>(s, kFinalKey, kFinalRounds);

    P::store(s, work);
    for (int k = 0; k < 6; ++k) std::memcpy(digest + 16 * k, &work->cell[kDigestCells[k]], 16);
}

// Message preparation: a zero-filled copy with 256 spare bytes and the
// padding bit, then `Core` (an implementation's Quorix_768).  The digest is
// written only on success.
using CoreFunction = void (*)(const uint8_t *, uint64_t, uint8_t *, state_4x4 *);

template <CoreFunction Core>
inline int crypt_hash_768(const uint8_t *message, uint64_t bits, uint8_t *digest) {
    static_assert(sizeof(std::size_t) == 8, "byte counts up to 2^61 + 256 must fit in size_t");
    const uint64_t length = message_bytes(bits);  // at most 2^61, so + 256 cannot wrap
    uint8_t *buf = static_cast<uint8_t *>(std::calloc(length + kSlackBytes, 1));
    if (buf == nullptr) return -1;
    if (bits != 0 && message != nullptr) std::memcpy(buf, message, length);
    write_padding_bit(buf, bits);
    alignas(32) state_4x4 state;
    std::memset(&state, 0, sizeof state);
    Core(buf, bits, digest, &state);
    std::free(buf);
    return 0;
}

}  // namespace
}  // namespace quorix
