// The schedule of one message as data: which input each segment puts into
// the state, under which round key and for how many rounds.  Below the mode
// and the tables alike: the mode walks it, and the implementations' key
// tables (common/folded_round_keys.hpp) are sized from it.
#pragma once

#include <cstddef>
#include <iterator>

#include "common/quorix_tables.hpp"

namespace quorix {
// Internal linkage, like the mode and the tables.
namespace {

// ------------------------------------------------------------ Schedule
// The schedule of one message, top to bottom.  Each segment puts one input
// into the state and then runs `rounds` rounds of P under `key`, round index
// 0 first.  The two block segments run once per block of their source (the
// whole blocks: none or more; the last blocks: one or two), the others once;
// the digest is taken after the last segment.  This table is the only place
// that says which inputs, keys and round counts the mode runs, in which
// order: one message (absorb_blocks() and finish()) and the lanes
// (run_lanes()) both walk it.
enum class SegmentKind {
    whole_blocks,  // a whole block of message bytes, read in place
    last_blocks,   // a last block with the padding bit, from last_blocks()
    length,        // the message length in bits
    closing,       // nothing: the closing rounds
};

struct Segment {
    SegmentKind kind;
    RoundKey key;
    int rounds;
};

inline constexpr Segment kSchedule[] = {
    {SegmentKind::whole_blocks, RoundKey::block, 11},
    {SegmentKind::last_blocks, RoundKey::block, 11},
    {SegmentKind::length, RoundKey::length, 15},
    {SegmentKind::closing, RoundKey::final, 11},
};
inline constexpr int kSegments = static_cast<int>(std::size(kSchedule));

// The streaming state absorbs whole blocks as they come and leaves the rest
// of the schedule to finish(): the whole blocks must come first.
static_assert(kSchedule[0].kind == SegmentKind::whole_blocks);

// The most rounds one segment runs.  Implementations that precompute their
// round keys (common/folded_round_keys.hpp) hold this many round indices
// per key: the lanes read a segment's rounds from its key's index 0 on, and
// a lane without work reads the block key's rounds for as long as the
// longest segment.  Those tables are sized from this constant and check it.
inline constexpr int kLongestSegment = [] {
    int longest = 0;
    for (const Segment &s : kSchedule) longest = s.rounds > longest ? s.rounds : longest;
    return longest;
}();
// Every round index reads three round constants.
static_assert(3 * static_cast<std::size_t>(kLongestSegment) <= kFibonacciWords);

}  // namespace
}  // namespace quorix
