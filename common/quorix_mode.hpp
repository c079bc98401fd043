// The Quorix_768 mode, written once for every implementation: message
// preparation and padding, the schedule of a message (kSchedule: the block
// loop, the last blocks, the length and the closing rounds), the last-block
// assembly and the digest extraction.  Three callers share it: the copying
// CryptHash_768, the library's copy-free one-shot, and the library's
// streaming state.  All of them reach the state through absorb_blocks() and
// finish(); run_mode() is both of those in a row.  The many-message calls go
// through run_lanes(), which walks the same schedule for several jobs.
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
#include <iterator>
#include <utility>

#include "byte_order.hpp"
#include "common/ct_checks.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_schedule.hpp"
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
inline constexpr int kDigestCells[6] = {0, 3, 6, 9, 13, 15};

// ------------------------------------------------------------ Schedule
// kSchedule, the segments of one message: common/quorix_schedule.hpp.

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

// Blocks of 64 bytes back to back.
struct Blocks {
    const uint8_t *data = nullptr;
    uint64_t count = 0;
};

// What the segments of one message read: the whole blocks in place, the
// last blocks from their copy, and the length.  A streaming state's blocks
// have no last blocks: it stops after the whole blocks.
struct MessageInput {
    Blocks whole = {}, last = {};
    uint64_t bits = 0;
};

// The blocks a block segment of kind `kind` absorbs, one per run.
constexpr Blocks blocks_of(SegmentKind kind, const MessageInput &m) {
    return kind == SegmentKind::whole_blocks ? m.whole : m.last;
}

// How many times a segment of kind `kind` runs for message `m`.
constexpr uint64_t runs_of(SegmentKind kind, const MessageInput &m) {
    return kind == SegmentKind::whole_blocks || kind == SegmentKind::last_blocks
               ? blocks_of(kind, m).count
               : 1;
}

// Puts run `n` of a segment of kind Kind into state `s`: its block through
// absorb(s, block), the length through inject_length(s, bits), or nothing.
// The state goes in as an argument, not captured, and only the call the
// kind needs is compiled: a state held in registers stays there.
template <SegmentKind Kind, class State, class Absorb, class InjectLength>
inline void feed(const MessageInput &m, uint64_t n, State &s, Absorb absorb,
                 InjectLength inject_length) {
    if constexpr (Kind == SegmentKind::length)
        inject_length(s, m.bits);
    else if constexpr (Kind != SegmentKind::closing)
        absorb(s, blocks_of(Kind, m).data + n * kBlockBytes);
}

// Calls f.template operator()<c>() with c == value, for value in [0, N), so
// that a lane's registers or a segment's kind are constants where they are
// used.
template <int N, class F>
inline void with_constant(int value, F &&f) {
    [&]<int... c>(std::integer_sequence<int, c...>) {
        ((value == c ? (f.template operator()<c>(), 0) : 0), ...);
    }
    (std::make_integer_sequence<int, N>{});
}

template <ModePolicy P, RoundKey K>
inline void run_rounds(typename P::State &s, int count) {
    for (int i = 0; i < count; ++i) P::template round<K>(s, i);
}

// Segment S of the schedule on one message's state, every run of it.  The
// segment is a template argument, so the key is a constant of each round
// loop and the input a constant choice.
template <ModePolicy P, Segment S>
inline void run_segment(typename P::State &s, const MessageInput &m) {
    const uint64_t runs = runs_of(S.kind, m);
    for (uint64_t n = 0; n < runs; ++n) {
        feed<S.kind>(m, n, s, P::absorb, P::inject_length);
        run_rounds<P, S.key>(s, S.rounds);
    }
}

// Segments First to End - 1 of the schedule, in order.
template <ModePolicy P, int First, int End>
inline void run_segments(typename P::State &s, const MessageInput &m) {
    [&]<int... i>(std::integer_sequence<int, i...>) {
        (run_segment<P, kSchedule[First + i]>(s, m), ...);
    }
    (std::make_integer_sequence<int, End - First>{});
}

// The whole blocks: `blocks` blocks of message bytes read in place.
template <ModePolicy P>
inline void absorb_blocks(state_4x4 *cells, const uint8_t *data, uint64_t blocks) {
    typename P::State s = P::load(cells);
    run_segments<P, 0, 1>(s, MessageInput{.whole = {data, blocks}});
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

// Clears message bytes or a state copied to the stack (an HMAC key's block,
// say) in a way the compiler cannot drop as a store nothing reads: the empty
// assembly statement claims to read the memory, so the memset must happen,
// at memset's speed.  Elsewhere every byte is a volatile store.
inline void wipe(void *p, std::size_t n) {
#if defined(__GNUC__)
    std::memset(p, 0, n);
    __asm__ __volatile__("" : : "r"(p) : "memory");
#else
    volatile uint8_t *v = static_cast<volatile uint8_t *>(p);
    for (std::size_t i = 0; i < n; ++i) v[i] = 0;
#endif
}

// The digest: cells 0, 3, 6, 9, 13 and 15 of the final state, each word
// little-endian.
inline void write_digest(const state_4x4 *cells, uint8_t *digest) {
    // One bit of the final state, which every step of the implementation's
    // arithmetic has touched: the constant-time checks' own control.
    QUORIX_INJECTED_LEAK(cells->cell[0].low);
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

// The rest of the schedule after the whole blocks: the last block (or two),
// the length, the closing rounds, then the digest.
template <ModePolicy P>
inline void finish(state_4x4 *cells, const uint8_t *tail, std::size_t rest, uint64_t bits,
                   uint8_t *digest) {
    alignas(64) uint8_t blocks[2][kBlockBytes];
    const int count = last_blocks<P>(tail, rest, bits, blocks);
    const MessageInput m{.last = {blocks[0], static_cast<uint64_t>(count)}, .bits = bits};

    typename P::State s = P::load(cells);
    run_segments<P, 1, kSegments>(s, m);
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
// Several independent jobs through one chain of instructions.  One message
// is a serial chain of rounds whose latency leaves much of a wide processor
// idle; a lane policy runs the rounds of L::kLanes jobs side by side, each
// lane with its own key and round index, and this scheduler feeds the lanes:
// every lane walks kSchedule like one message above, and a lane whose job
// ends takes the next job at once, so lanes whose messages end at different
// block counts never wait for each other.  An implementation without lanes
// of its own runs this scheduler on one lane (OneLane below).
//
// A lane policy L supplies, besides the single-message policy's zero_word:
//
//   static constexpr int kLanes;                        lanes side by side
//   using State = ...;                                  the lanes' working state
//   using RoundRef = ...;                               what one round of one lane reads
//   static RoundRef first_round(RoundKey k);            round index 0 under key k (valid
//                                                       for kLongestSegment rounds)
//   template <int l> static void load(State &, state_4x4 *cells);
//   template <int l> static void store(State &, state_4x4 *cells);
//   template <int l> static void absorb(State &, const uint8_t *block);
//   template <int l> static void inject_length(State &, uint64_t bits);
//   static void rounds(State &, RoundRef (&)[kLanes], int count);
//       `count` rounds in every lane, each from its RoundRef on, which it
//       leaves at the round after them
//
// A policy of several lanes copies the cells in load() and out in store():
// the scheduler passes one lane's message cells at a time.  Only a policy of
// one lane may keep working on them where they are until store(), as the
// single-message policies may.  A lane that has no work left runs
// rounds on whatever it holds; nothing is read from or written for it.  The
// jobs are LaneJob (common/quorix_impl.hpp).

template <class L>
concept LanePolicy = requires(typename L::State &s, state_4x4 *cells, const uint8_t *block,
                              uint8_t *word, uint64_t bits, int count,
                              typename L::RoundRef (&refs)[L::kLanes]) {
    { L::kLanes } -> std::convertible_to<int>;
    { L::first_round(RoundKey::block) } -> std::same_as<typename L::RoundRef>;
    L::template load<0>(s, cells);
    L::template store<0>(s, cells);
    L::template absorb<0>(s, block);
    L::template inject_length<0>(s, bits);
    L::rounds(s, refs, count);
    L::zero_word(word);
};

template <LanePolicy L>
inline void run_lanes(const LaneJob *jobs, std::size_t count) {
    constexpr int N = L::kLanes;
    // One lane's job and where it stands in kSchedule.
    struct Lane {
        const LaneJob *job = nullptr;  // null: the lane has no work
        int segment = 0;               // the segment it runs
        int end = 0;                   // where its job's schedule stops
        uint64_t runs = 0;             // runs of that segment begun so far
        uint64_t segment_runs = 0;     // runs the segment has for this job
        int rounds_left = 0;           // rounds of the run under way
        MessageInput input;
    };
    Lane lanes[N];
    // A whole message's cells, from the initial value in and to the digest
    // out, one lane at a time (a policy of several lanes copies them in
    // load() and out in store()), and each lane's last blocks.
    alignas(64) state_4x4 cells;
    alignas(64) uint8_t last[N][2][kBlockBytes];
    typename L::State s{};
    typename L::RoundRef refs[N];
    std::size_t taken = 0;

    auto enter_segment = [](Lane &lane, int segment) {
        lane.segment = segment;
        lane.runs = 0;
        lane.segment_runs = runs_of(kSchedule[segment].kind, lane.input);
    };

    // Lane l takes the next job, if one is left: a streaming state's blocks
    // run the whole-blocks segment on its cells; a whole message runs every
    // segment from the initial value.
    auto take_job = [&]<int l>() -> bool {
        if (taken == count) return false;
        Lane &lane = lanes[l];
        const LaneJob &job = jobs[taken++];
        lane.job = &job;
        if (job.cells != nullptr) {
            lane.input = MessageInput{.whole = {job.data, job.blocks}};
            enter_segment(lane, 0);
            lane.end = 1;
            L::template load<l>(s, job.cells);
            return true;
        }
        const MessageCut cut = cut_message(job.bits);
        const uint8_t *tail = job.data + cut.whole_blocks * kBlockBytes;
        lane.input =
            MessageInput{.whole = {job.data, cut.whole_blocks},
                         .last = {last[l][0], static_cast<uint64_t>(last_blocks<L>(
                                                  tail, cut.tail_bytes, job.bits, last[l]))},
                         .bits = job.bits};
        enter_segment(lane, 0);
        lane.end = kSegments;
        std::memcpy(&cells, Quorix_IV, sizeof cells);
        L::template load<l>(s, &cells);
        return true;
    };

    // Lane l's job has run its schedule: the cells go back to the streaming
    // state, or the digest out.
    auto end_job = [&]<int l>() {
        Lane &lane = lanes[l];
        if (lane.job->cells != nullptr) {
            L::template store<l>(s, lane.job->cells);
        } else {
            L::template store<l>(s, &cells);
            write_digest(&cells, lane.job->digest);
        }
        lane.job = nullptr;
    };

    // Moves a lane to the first run left in its job's schedule, from where
    // it stands on.  Returns false when its job has none left.
    auto find_run = [&](Lane &lane) -> bool {
        while (lane.runs >= lane.segment_runs) {
            if (lane.segment + 1 == lane.end) return false;
            enter_segment(lane, lane.segment + 1);
        }
        return true;
    };

    // Lane l begins its next run, in its own job or else in the next one
    // left: the segment's input into its state, and its rounds from index 0.
    // Returns false when no work is left for it.
    auto begin_run = [&]<int l>() -> bool {
        Lane &lane = lanes[l];
        if (lane.job != nullptr && !find_run(lane)) end_job.template operator()<l>();
        while (lane.job == nullptr) {
            if (!take_job.template operator()<l>()) return false;
            if (!find_run(lane)) end_job.template operator()<l>();
        }
        with_constant<kSegments>(lane.segment, [&]<int i>() {
            constexpr Segment segment = kSchedule[i];
            feed<segment.kind>(lane.input, lane.runs, s, L::template absorb<l>,
                               L::template inject_length<l>);
            refs[l] = L::first_round(segment.key);
            lane.rounds_left = segment.rounds;
        });
        ++lane.runs;
        return true;
    };

    int busy = 0;
    for (int l = 0; l < N; ++l) {
        refs[l] = L::first_round(RoundKey::block);
        with_constant<N>(l, [&]<int c>() { busy += begin_run.template operator()<c>() ? 1 : 0; });
    }
    while (busy != 0) {
        // Every busy lane runs until the first of them ends its run.  A lane
        // without work reads the block key's rounds from index 0, which the
        // key tables hold for the longest segment.
        int run = kLongestSegment;
        for (int l = 0; l < N; ++l) {
            if (lanes[l].job == nullptr)
                refs[l] = L::first_round(RoundKey::block);
            else if (lanes[l].rounds_left < run)
                run = lanes[l].rounds_left;
        }
        L::rounds(s, refs, run);
        busy = 0;
        for (int l = 0; l < N; ++l) {
            if (lanes[l].job == nullptr) continue;
            lanes[l].rounds_left -= run;
            if (lanes[l].rounds_left == 0)
                with_constant<N>(l, [&]<int c>() { begin_run.template operator()<c>(); });
            busy += lanes[l].job != nullptr ? 1 : 0;
        }
    }
    // The last job's cells and the lanes' state are copies of a message's
    // state, as the last blocks are of its bytes.
    wipe(last, sizeof last);
    wipe(&cells, sizeof cells);
    wipe(&s, sizeof s);
}

// One message at a time through the scheduler, for an implementation
// without lanes of its own: its single-message policy P on one lane, the
// round key picked once per run.
template <ModePolicy P>
struct OneLane {
    static constexpr int kLanes = 1;
    using State = typename P::State;
    struct RoundRef {
        RoundKey key;
        int index;
    };
    static RoundRef first_round(RoundKey k) { return {k, 0}; }
    template <int l>
    static void load(State &s, state_4x4 *cells) {
        s = P::load(cells);
    }
    template <int l>
    static void store(State &s, state_4x4 *cells) {
        P::store(s, cells);
    }
    template <int l>
    static void absorb(State &s, const uint8_t *block) {
        P::absorb(s, block);
    }
    template <int l>
    static void inject_length(State &s, uint64_t bits) {
        P::inject_length(s, bits);
    }
    // The key is the same for the whole run: one choice, then a round loop
    // with the key as its constant.
    static void rounds(State &s, RoundRef (&refs)[1], int count) {
        switch (refs[0].key) {
            case RoundKey::block:
                rounds_under<RoundKey::block>(s, refs[0].index, count);
                break;
            case RoundKey::length:
                rounds_under<RoundKey::length>(s, refs[0].index, count);
                break;
            case RoundKey::final:
                rounds_under<RoundKey::final>(s, refs[0].index, count);
                break;
        }
        refs[0].index += count;
    }
    template <RoundKey K>
    static void rounds_under(State &s, int first, int count) {
        for (int i = first; i < first + count; ++i) P::template round<K>(s, i);
    }
    static void zero_word(uint8_t *word) { P::zero_word(word); }
};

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
    attributes void run_one_lane(const ::quorix::LaneJob *jobs, std::size_t count) {               \
        ::quorix::run_lanes<::quorix::OneLane<Policy>>(jobs, count);                               \
    }                                                                                              \
    int crypt_hash_768(const uint8_t *message, uint64_t bits, uint8_t *digest) {                   \
        return ::quorix::crypt_hash_768<quorix_768>(message, bits, digest);                        \
    }
