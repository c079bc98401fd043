// The Quorix_768 mode, written once for every implementation: message
// preparation and padding, the block loop, the last-block assembly, the
// length injection, the phase schedule and the digest extraction.  Three
// callers share it: the copying CryptHash_768, the library's copy-free
// one-shot, and the library's streaming state.  All of them reach the state
// through absorb_blocks() and finish(); run_mode() is both of those in a row.
//
// An implementation supplies only its state representation and cell
// arithmetic through a policy type P:
//
//   using State = ...;                                  working state
//   static State load(state_4x4 *cells);                take up the cells in memory
//   static void store(State &, state_4x4 *cells);       put them back
//   static void absorb(State &, const uint8_t *block);  64 bytes into cells 0, 5, 10, 15
//   static void round(State &, uint64_t key_low, int index);   one round of P
//   static void inject_length(State &, uint64_t bits);  bits into the low words of 0, 5, 10, 15
//   static void zero_word(uint8_t *word);               clear one 16-byte block word
//
// load() and store() run once per call, never per block, so an
// implementation may keep its cells in registers in a layout of its own.
//
// The hash units are linked into plain C programs, so nothing here may need
// the C++ runtime: no exceptions, no new, no RTTI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "byte_order.hpp"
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
constexpr uint8_t pad_partial_byte(uint8_t byte, unsigned r) {
    const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - r));
    return static_cast<uint8_t>((byte & keep) | (1u << (7 - r)));
}

inline void write_padding_bit(uint8_t *buf, uint64_t bits) {
    const uint64_t p = bits / 8;
    const unsigned r = static_cast<unsigned>(bits % 8);
    buf[p] = r == 0 ? uint8_t{0x80} : pad_partial_byte(buf[p], r);
}

// A message of `bits` bits is absorbed as `whole_blocks` blocks read in place
// and a tail of `tail_bytes` bytes (0 to 64) that finish() completes.  The
// last message byte always stays in the tail: it may be a partial byte that
// needs its padding bit, so no block that holds it is read in place.
struct MessageCut {
    uint64_t whole_blocks;
    std::size_t tail_bytes;
};

constexpr MessageCut cut_message(uint64_t bits) {
    const uint64_t length = message_bytes(bits);
    const uint64_t blocks = length == 0 ? 0 : (length - 1) / kBlockBytes;
    return {blocks, static_cast<std::size_t>(length - blocks * kBlockBytes)};
}

template <class P>
inline void run_rounds(typename P::State &s, uint64_t key_low, int count) {
    for (int i = 0; i < count; ++i) P::round(s, key_low, i);
}

// The block loop: `blocks` whole blocks of message bytes, each followed by
// the block rounds.
template <class P>
inline void absorb_blocks(state_4x4 *cells, const uint8_t *data, uint64_t blocks) {
    typename P::State s = P::load(cells);
    for (uint64_t j = 0; j < blocks; ++j, data += kBlockBytes) {
        P::absorb(s, data);
        run_rounds<P>(s, kBlockKey, kRoundsPerBlock);
    }
    P::store(s, cells);
}

// The end of the message: the last block (or two), the length, the closing
// rounds and the digest.  `tail` holds the `rest` remaining message bytes, 0
// to 64, the last of them partial when bits is not a multiple of 8; nothing
// past them is read.  The block is built in a copy: the message bytes, then
// the single padding bit (into the partial byte, with its unused bits
// cleared, or as 0x80 in the byte after a whole-byte message), then zeros.
// When the message bytes fill the block, the pad opens the next one, or it
// was already set inside the partial byte and the next block is all zero.
template <class P>
inline void finish(state_4x4 *cells, const uint8_t *tail, std::size_t rest, uint64_t bits,
                   uint8_t *digest) {
    const unsigned r = static_cast<unsigned>(bits % 8);
    alignas(64) uint8_t block[kBlockBytes];
    for (std::size_t k = 0; k < kBlockBytes / kWordBytes; ++k) P::zero_word(block + k * kWordBytes);
    if (rest != 0) std::memcpy(block, tail, rest);
    if (r != 0 && rest != 0) block[rest - 1] = pad_partial_byte(block[rest - 1], r);

    typename P::State s = P::load(cells);
    if (rest == kBlockBytes) {
        P::absorb(s, block);
        run_rounds<P>(s, kBlockKey, kRoundsPerBlock);
        for (std::size_t k = 0; k < kBlockBytes / kWordBytes; ++k)
            P::zero_word(block + k * kWordBytes);
        rest = 0;
    }
    if (r == 0) block[rest] = 0x80;
    P::absorb(s, block);
    run_rounds<P>(s, kBlockKey, kRoundsPerBlock);

    P::inject_length(s, bits);
    run_rounds<P>(s, kLengthKey, kRoundsAfterLength);
    run_rounds<P>(s, kFinalKey, kFinalRounds);

    P::store(s, cells);
    for (int k = 0; k < 6; ++k) {
        const cell128 &c = cells->cell[kDigestCells[k]];
        store_le64(digest + 16 * k, c.low);
        store_le64(digest + 16 * k + 8, c.high);
    }
}

// The whole mode over ceil(bits / 8) message bytes, read in place.  The last
// block is padded in a copy, so the same code hashes a buffer that
// crypt_hash_768 prepared (its pad byte is never read) and the caller's own
// bytes.  `work` is 256 bytes of working storage; it holds the final state
// afterwards.
template <class P>
inline void run_mode(const uint8_t *message, uint64_t bits, uint8_t *digest, state_4x4 *work) {
    std::memcpy(work, Quorix_IV, sizeof *work);
    const MessageCut cut = cut_message(bits);
    absorb_blocks<P>(work, message, cut.whole_blocks);
    finish<P>(work, message + cut.whole_blocks * kBlockBytes, cut.tail_bytes, bits, digest);
}

// The state handling of implementations that work on the cells in memory.
// Such a policy adds absorb, round and inject_length.
struct StateInPlace {
    using State = state_4x4 *;
    static State load(state_4x4 *cells) { return cells; }
    static void store(State &, state_4x4 *) {}
    static void zero_word(uint8_t *word) { std::memset(word, 0, kWordBytes); }
};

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

// The entry points of an implementation (declared by
// QUORIX_DECLARE_IMPLEMENTATION), defined in its namespace from its policy.
// `attributes` lets an implementation flatten the mode into each of them so
// that its cells stay in registers across the round loops.
#define QUORIX_DEFINE_MODE_ENTRIES(Policy, attributes)                                             \
    attributes void quorix_768(const uint8_t *message, uint64_t bits, uint8_t *digest,             \
                               state_4x4 *work) {                                                  \
        ::quorix::run_mode<Policy>(message, bits, digest, work);                                   \
    }                                                                                              \
    attributes void absorb_blocks(state_4x4 *cells, const uint8_t *data, uint64_t blocks) {        \
        ::quorix::absorb_blocks<Policy>(cells, data, blocks);                                      \
    }                                                                                              \
    attributes void finish(state_4x4 *cells, const uint8_t *tail, std::size_t rest, uint64_t bits, \
                           uint8_t *digest) {                                                      \
        ::quorix::finish<Policy>(cells, tail, rest, bits, digest);                                 \
    }                                                                                              \
    int crypt_hash_768(const uint8_t *message, uint64_t bits, uint8_t *digest) {                   \
        return ::quorix::crypt_hash_768<quorix_768>(message, bits, digest);                        \
    }
