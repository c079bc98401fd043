// The Quorix_768 mode, written once for every implementation: message
// preparation and padding, the block loop, the last-block assembly, the
// length injection, the phase schedule and the digest extraction.  Three
// callers share it: the copying CryptHash_768, the library's copy-free
// one-shot, and the library's streaming state.  All of them reach the state
// through absorb_blocks() and finish(); run_mode() is both of those in a row.
//
// An implementation supplies only its state representation and cell
// arithmetic through a policy type P, whose contract is the concept
// ModePolicy below:
//
//   using State = ...;                                  working state
//   static State load(state_4x4 *cells);                take up the cells in memory
//   static void store(State &, state_4x4 *cells);       put them back
//   static void absorb(State &, const uint8_t *block);  64 bytes into cells 0, 5, 10, 15
//   template <RoundKey K>
//   static void round(State &, int index);              one round of P under key K
//   static void inject_length(State &, uint64_t bits);  bits into the low words of 0, 5, 10, 15
//   static void zero_word(uint8_t *word);               clear one 16-byte block word
//
// load() and store() run once per call, never per block, so an
// implementation may keep its cells in registers in a layout of its own.
// The round key is a template argument: the mode uses three keys, each a
// constant of its round loop, and an implementation may build per-key tables
// for exactly those three.
//
// The hash units are linked into plain C programs, so nothing here may need
// the C++ runtime: no exceptions, no new, no RTTI.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "byte_order.hpp"
#include "common/quorix_impl.hpp"
#include "quorix/crypt_hash.h"
#include "quorix_tables.hpp"

namespace quorix {

template <class P>
concept ModePolicy = requires(typename P::State &s, state_4x4 *cells, const uint8_t *block,
                              uint8_t *word, uint64_t bits, int index) {
    { P::load(cells) } -> std::same_as<typename P::State>;
    { P::store(s, cells) } -> std::same_as<void>;
    { P::absorb(s, block) } -> std::same_as<void>;
    { P::template round<RoundKey::block>(s, index) } -> std::same_as<void>;
    { P::template round<RoundKey::length>(s, index) } -> std::same_as<void>;
    { P::template round<RoundKey::final>(s, index) } -> std::same_as<void>;
    { P::inject_length(s, bits) } -> std::same_as<void>;
    { P::zero_word(word) } -> std::same_as<void>;
};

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

template <ModePolicy P, RoundKey K>
inline void run_rounds(typename P::State &s, int count) {
    for (int i = 0; i < count; ++i) P::template round<K>(s, i);
}

// The block loop: `blocks` whole blocks of message bytes, each followed by
// the block rounds.
template <ModePolicy P>
inline void absorb_blocks(state_4x4 *cells, const uint8_t *data, uint64_t blocks) {
    typename P::State s = P::load(cells);
    for (uint64_t j = 0; j < blocks; ++j, data += kBlockBytes) {
        P::absorb(s, data);
        run_rounds<P, RoundKey::block>(s, kRoundsPerBlock);
    }
    P::store(s, cells);
}

// The last block (or two) of a message, built in a copy: the message bytes,
// then the single padding bit (into the partial byte, with its unused bits
// cleared, or as 0x80 in the byte after a whole-byte message), then zeros.
// `tail` holds the `rest` remaining message bytes, 0 to 64, the last of them
// partial when bits is not a multiple of 8; nothing past them is read.  When
// the message bytes fill the block, the pad opens the next one, or it was
// already set inside the partial byte and the next block is all zero.
// Returns the number of blocks written, 1 or 2.  P supplies zero_word.
template <class P>
inline int last_blocks(const uint8_t *tail, std::size_t rest, uint64_t bits,
                       uint8_t (&blocks)[2][kBlockBytes]) {
    const unsigned r = static_cast<unsigned>(bits % 8);
    const int count = rest == kBlockBytes ? 2 : 1;
    for (int b = 0; b < count; ++b)
        for (std::size_t k = 0; k < kBlockBytes / kWordBytes; ++k)
            P::zero_word(blocks[b] + k * kWordBytes);
    if (rest != 0) std::memcpy(blocks[0], tail, rest);
    if (r != 0 && rest != 0) blocks[0][rest - 1] = pad_partial_byte(blocks[0][rest - 1], r);
    if (r == 0) blocks[count - 1][rest % kBlockBytes] = 0x80;
    return count;
}

// Clears message bytes copied to the stack (an HMAC key's block, say) in a
// way the compiler cannot drop as a store nothing reads.
inline void wipe(void *p, std::size_t n) {
    volatile uint8_t *v = static_cast<volatile uint8_t *>(p);
    for (std::size_t i = 0; i < n; ++i) v[i] = 0;
}

// The digest: cells 0, 3, 6, 9, 13 and 15 of the final state, each word
// little-endian.
inline void write_digest(const state_4x4 *cells, uint8_t *digest) {
    for (int k = 0; k < 6; ++k) {
        const cell128 &c = cells->cell[kDigestCells[k]];
        if constexpr (std::endian::native == std::endian::little) {
            // One 16-byte copy: the vector units store it whole, and no word
            // of the state passes through a general register.
            std::memcpy(digest + 16 * k, &c, 16);
        } else {
            store_le64(digest + 16 * k, c.low);
            store_le64(digest + 16 * k + 8, c.high);
        }
    }
}

// The end of the message: the last block (or two), the length, the closing
// rounds and the digest.
template <ModePolicy P>
inline void finish(state_4x4 *cells, const uint8_t *tail, std::size_t rest, uint64_t bits,
                   uint8_t *digest) {
    alignas(64) uint8_t blocks[2][kBlockBytes];
    const int count = last_blocks<P>(tail, rest, bits, blocks);

    typename P::State s = P::load(cells);
    for (int b = 0; b < count; ++b) {
        P::absorb(s, blocks[b]);
        run_rounds<P, RoundKey::block>(s, kRoundsPerBlock);
    }
    P::inject_length(s, bits);
    run_rounds<P, RoundKey::length>(s, kRoundsAfterLength);
    run_rounds<P, RoundKey::final>(s, kFinalRounds);

    P::store(s, cells);
    write_digest(cells, digest);
    wipe(blocks, sizeof blocks);
}

// The whole mode over ceil(bits / 8) message bytes, read in place.  The last
// block is padded in a copy, so the same code hashes a buffer that
// crypt_hash_768 prepared (its pad byte is never read) and the caller's own
// bytes.  `work` is 256 bytes of working storage; it holds the final state
// afterwards.
template <ModePolicy P>
inline void run_mode(const uint8_t *message, uint64_t bits, uint8_t *digest, state_4x4 *work) {
    std::memcpy(work, Quorix_IV, sizeof *work);
    const MessageCut cut = cut_message(bits);
    absorb_blocks<P>(work, message, cut.whole_blocks);
    finish<P>(work, message + cut.whole_blocks * kBlockBytes, cut.tail_bytes, bits, digest);
}

// ---------------------------------------------------------------- Lanes
// Several independent messages through one chain of instructions.  One
// message is a serial chain of rounds whose latency leaves much of a wide
// processor idle; a lane policy runs the rounds of L::kLanes messages side by
// side, each lane with its own key and round index, and this scheduler feeds
// the lanes: every lane goes through the same schedule as one message above
// (the block loop, the last blocks from last_blocks(), the length, the
// closing rounds), and a lane whose work ends takes the next job at once, so
// lanes whose messages end at different block counts never wait for each
// other.
//
// A lane policy L supplies, besides the single-message policy's zero_word:
//
//   static constexpr int kLanes;                        lanes side by side
//   using State = ...;                                  the lanes' working state
//   using RoundRef = ...;                               what one round of one lane reads
//   static RoundRef first_round(RoundKey k);            round index 0 under key k (valid
//                                                       for 15 rounds from there)
//   static RoundRef next_round(RoundRef);               the round after it
//   template <int l> static void load(State &, const state_4x4 *cells);
//   template <int l> static void store(const State &, state_4x4 *cells);
//   template <int l> static void absorb(State &, const uint8_t *block);
//   template <int l> static void inject_length(State &, uint64_t bits);
//   static void round(State &, const RoundRef (&)[kLanes]);   one round in every lane
//
// A lane that has no work left runs rounds on whatever it holds; nothing is
// read from or written for it.  The jobs are LaneJob (common/quorix_impl.hpp).

template <class L>
concept LanePolicy = requires(typename L::State &s, const typename L::State &cs, state_4x4 *cells,
                              const uint8_t *block, uint8_t *word, uint64_t bits,
                              typename L::RoundRef ref,
                              const typename L::RoundRef (&refs)[L::kLanes]) {
    { L::kLanes } -> std::convertible_to<int>;
    { L::first_round(RoundKey::block) } -> std::same_as<typename L::RoundRef>;
    { L::next_round(ref) } -> std::same_as<typename L::RoundRef>;
    L::template load<0>(s, cells);
    L::template store<0>(cs, cells);
    L::template absorb<0>(s, block);
    L::template inject_length<0>(s, bits);
    L::round(s, refs);
    L::zero_word(word);
};

// Calls f.template operator()<l>() with the lane index as a constant, so that
// the lanes' registers are never indexed at run time.
template <int N, class F>
inline void with_lane(int lane, F &&f) {
    [&]<int... l>(std::integer_sequence<int, l...>) {
        ((lane == l ? (f.template operator()<l>(), 0) : 0), ...);
    }
    (std::make_integer_sequence<int, N>{});
}

template <LanePolicy L>
inline void run_lanes(const LaneJob *jobs, std::size_t count) {
    constexpr int N = L::kLanes;
    // Where a lane stands in its job's schedule.
    enum class Stage { idle, blocks, last_blocks, length, closing, done };
    struct Lane {
        const LaneJob *job = nullptr;
        Stage stage = Stage::idle;
        const uint8_t *next = nullptr;  // the next whole block read in place
        uint64_t whole_left = 0;
        int last_count = 0, last_done = 0;
        int rounds_left = 0;  // in the lane's current segment
        alignas(64) uint8_t last[2][kBlockBytes];
    };
    Lane lanes[N];
    typename L::State s;
    typename L::RoundRef refs[N];
    std::size_t taken = 0;
    alignas(64) state_4x4 cells;

    // Starts lane l's next segment of rounds; takes the next job when its
    // own is done.  Returns false when the lane stays idle.
    auto advance = [&]<int l>() -> bool {
        Lane &lane = lanes[l];
        for (;;) {
            switch (lane.stage) {
                case Stage::idle:
                    if (taken == count) return false;
                    lane.job = &jobs[taken++];
                    lane.next = lane.job->data;
                    if (lane.job->cells != nullptr) {
                        lane.whole_left = lane.job->blocks;
                        L::template load<l>(s, lane.job->cells);
                    } else {
                        const MessageCut cut = cut_message(lane.job->bits);
                        lane.whole_left = cut.whole_blocks;
                        lane.last_count =
                            last_blocks<L>(lane.job->data + cut.whole_blocks * kBlockBytes,
                                           cut.tail_bytes, lane.job->bits, lane.last);
                        lane.last_done = 0;
                        std::memcpy(&cells, Quorix_IV, sizeof cells);
                        L::template load<l>(s, &cells);
                    }
                    lane.stage = Stage::blocks;
                    continue;
                case Stage::blocks:
                    if (lane.whole_left != 0) {
                        L::template absorb<l>(s, lane.next);
                        lane.next += kBlockBytes;
                        --lane.whole_left;
                        refs[l] = L::first_round(RoundKey::block);
                        lane.rounds_left = kRoundsPerBlock;
                        return true;
                    }
                    if (lane.job->cells != nullptr) {
                        L::template store<l>(s, lane.job->cells);
                        lane.stage = Stage::idle;
                        continue;
                    }
                    lane.stage = Stage::last_blocks;
                    continue;
                case Stage::last_blocks:
                    if (lane.last_done == lane.last_count) {
                        lane.stage = Stage::length;
                        continue;
                    }
                    L::template absorb<l>(s, lane.last[lane.last_done++]);
                    refs[l] = L::first_round(RoundKey::block);
                    lane.rounds_left = kRoundsPerBlock;
                    return true;
                case Stage::length:
                    L::template inject_length<l>(s, lane.job->bits);
                    refs[l] = L::first_round(RoundKey::length);
                    lane.rounds_left = kRoundsAfterLength;
                    lane.stage = Stage::closing;
                    return true;
                case Stage::closing:
                    refs[l] = L::first_round(RoundKey::final);
                    lane.rounds_left = kFinalRounds;
                    lane.stage = Stage::done;
                    return true;
                case Stage::done:
                    L::template store<l>(s, &cells);
                    write_digest(&cells, lane.job->digest);
                    lane.stage = Stage::idle;
                    continue;
            }
        }
    };

    int active = 0;
    for (int l = 0; l < N; ++l) {
        refs[l] = L::first_round(RoundKey::block);
        with_lane<N>(l, [&]<int c>() { active += advance.template operator()<c>() ? 1 : 0; });
    }
    while (active != 0) {
        // Every active lane runs until the first of them ends its segment.
        // An idle lane reads the block key's rounds from index 0, which last
        // for the longest segment.
        int run = kRoundsAfterLength;
        for (int l = 0; l < N; ++l) {
            if (lanes[l].stage == Stage::idle)
                refs[l] = L::first_round(RoundKey::block);
            else if (lanes[l].rounds_left < run)
                run = lanes[l].rounds_left;
        }
        for (int i = 0; i < run; ++i) {
            L::round(s, refs);
            for (int l = 0; l < N; ++l) refs[l] = L::next_round(refs[l]);
        }
        active = 0;
        for (int l = 0; l < N; ++l) {
            if (lanes[l].stage == Stage::idle) continue;
            lanes[l].rounds_left -= run;
            if (lanes[l].rounds_left == 0)
                with_lane<N>(l, [&]<int c>() { advance.template operator()<c>(); });
            active += lanes[l].stage != Stage::idle ? 1 : 0;
        }
    }
    for (Lane &lane : lanes) wipe(lane.last, sizeof lane.last);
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
// written only on success; a null digest is refused before any work.
using CoreFunction = void (*)(const uint8_t *, uint64_t, uint8_t *, state_4x4 *);

template <CoreFunction Core>
inline int crypt_hash_768(const uint8_t *message, uint64_t bits, uint8_t *digest) {
    if (digest == nullptr) return -1;
    const uint64_t length = message_bytes(bits);  // at most 2^61, so + 256 cannot wrap
    // A copy that this process cannot address (32-bit targets) is refused.
    if (length > SIZE_MAX - kSlackBytes) return -1;
    uint8_t *buf =
        static_cast<uint8_t *>(std::calloc(static_cast<std::size_t>(length) + kSlackBytes, 1));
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
    static_assert(::quorix::ModePolicy<Policy>);                                                   \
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
