// The round keys of the implementations that run the AES round on whole rows
// of cells (vaes on 512-bit registers, vaes256 on two 256-bit halves): per
// round key of the mode and round index, the key in every cell's lane and the
// round constants folded into the lanes of column 3.  Compile-time tables,
// read as memory operands at addresses that depend only on the round index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/always_inline.hpp"
#include "common/quorix_scalar.hpp"
#include "common/quorix_schedule.hpp"
#include "common/quorix_tables.hpp"

namespace quorix {
// Internal linkage, like the mode: each unit keeps its own copy.
namespace {

// ------------------------------------------------------ Round constants
// The three constants of a round go into the low words of cells 7, 11 and 15
// (column 3, rows 1 to 3) right after the column mixing.  That mixing is
// linear, so adding M^-1 (0, c1, c2, c3) to column 3 before it has the same
// effect, and the AES round that comes before it adds its key last: the
// constants ride in the key lanes of column 3 and cost nothing.  M^-1 is M^3:
// M = 2I + 3P + P^2 + P^3 with P the rotation of the four rows, its
// coefficients commute and the field has characteristic 2, so
// M^4 = 2^4 I + 3^4 P^4 + P^8 + P^12 = (x^4 + (x^4 + 1) + 1 + 1) I = I.  The
// constants are folded with the portable mixing itself.
// The round indices each table holds: as many as the longest segment of the
// mode's schedule runs (kSchedule in common/quorix_schedule.hpp), since a segment
// reads its key's rounds from index 0 on and a lane without work reads the
// block key's rounds for as long as the longest segment.
inline constexpr int kRoundIndices = kLongestSegment;
static_assert(
    [] {
        for (const Segment &s : kSchedule)
            if (s.rounds > kRoundIndices) return false;
        return true;
    }(),
    "every segment of the schedule must find its rounds in its key's table");

// The column-3 key additions of round index i, rows 0 to 3.
constexpr std::array<cell128, 4> folded_constants(int index) {
    const uint64_t *f = &Fibonacci_4x4[3 * static_cast<std::size_t>(index)];
    std::array<cell128, 4> v = {cell128{0, 0}, cell128{f[0], 0}, cell128{f[1], 0},
                                cell128{f[2], 0}};
    for (int k = 0; k < 3; ++k) quorix::mix4(v[0], v[1], v[2], v[3], kReduceMC4);
    return v;
}

// One more mixing, as the round applies it, gives the constants back.
static_assert([] {
    for (int i = 0; i < kRoundIndices; ++i) {
        auto v = folded_constants(i);
        quorix::mix4(v[0], v[1], v[2], v[3], kReduceMC4);
        const uint64_t *f = &Fibonacci_4x4[3 * static_cast<std::size_t>(i)];
        if (v[0].low | v[0].high | v[1].high | v[2].high | v[3].high) return false;
        if (v[1].low != f[0] || v[2].low != f[1] || v[3].low != f[2]) return false;
    }
    return true;
}());

// The AES keys of one round, one register per row: the round key in every
// lane, and the folded constants on top in lane 3.  One table per round key
// of the mode (0, 3 and 4), 15 round indices each; the rounds read them as
// memory operands of the AES instruction, at addresses that depend only on
// the round index.
struct alignas(64) RowKeys {
    uint64_t words[4][8];
};
using KeyTable = std::array<RowKeys, kRoundIndices>;

constexpr KeyTable make_round_keys(uint64_t key_low) {
    KeyTable table{};
    for (int i = 0; i < kRoundIndices; ++i) {
        const auto folded = folded_constants(i);
        for (int r = 0; r < 4; ++r) {
            for (int lane = 0; lane < 4; ++lane) table[i].words[r][2 * lane] = key_low;
            table[i].words[r][6] ^= folded[r].low;
            table[i].words[r][7] = folded[r].high;
        }
    }
    return table;
}

alignas(64) inline constexpr KeyTable kRoundKeys0 = make_round_keys(kRoundKeyLow<RoundKey::block>);
alignas(64) inline constexpr KeyTable kRoundKeys3 = make_round_keys(kRoundKeyLow<RoundKey::length>);
alignas(64) inline constexpr KeyTable kRoundKeys4 = make_round_keys(kRoundKeyLow<RoundKey::final>);

// The table of round key k, for lanes that each run their own key.
QUORIX_ALWAYS_INLINE const KeyTable &key_table(RoundKey k) {
    return k == RoundKey::block ? kRoundKeys0 : k == RoundKey::length ? kRoundKeys3 : kRoundKeys4;
}

// One table per round key of the mode; any other key does not compile.
template <RoundKey K>
QUORIX_ALWAYS_INLINE const RowKeys &round_keys(int index) {
    static_assert(K == RoundKey::block || K == RoundKey::length || K == RoundKey::final);
    const KeyTable &table = K == RoundKey::block    ? kRoundKeys0
                            : K == RoundKey::length ? kRoundKeys3
                                                    : kRoundKeys4;
    return table[static_cast<std::size_t>(index)];
}

}  // namespace
}  // namespace quorix
