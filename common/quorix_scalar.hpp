// The scalar arithmetic of Quorix_768, written once: cells as two 64-bit
// words, the doubling in GF(2^128), the mixing of four cells with the
// circulant (2, 3, 1, 1), the table-driven AES round, and the steps of one
// round of P on a state.  The reference and the split-function units are
// built from these pieces, the VAES unit folds its round constants with them
// at compile time, and the checks at the end tie the tables to them.
//
// Everything has internal linkage, like the tables, so each unit compiles its
// own copy with its own instruction-set flags.  Nothing here needs the C++
// runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_order.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/crypt_hash.h"

namespace quorix {
namespace {

// ------------------------------------------------------------------ Cells

constexpr cell128 cell_xor(cell128 a, cell128 b) { return {a.low ^ b.low, a.high ^ b.high}; }

constexpr cell128 cell_xor(cell128 a, cell128 b, cell128 c, cell128 d) {
    return cell_xor(cell_xor(a, b), cell_xor(c, d));
}

// A cell's word from its 8 bytes, and a cell from its 16 (low word first):
// the one place where message bytes become words.  The words are
// little-endian on every processor (common/byte_order.hpp).
inline uint64_t load_word(const uint8_t *bytes) { return load_le64(bytes); }

inline cell128 load_cell(const uint8_t *bytes) { return {load_word(bytes), load_word(bytes + 8)}; }

// ---------------------------------------------------------------- Doubling
// Multiplication by alpha modulo x^128 + (the low terms `reduction`): a shift
// of the 128 bits by one, and `reduction` added when bit 127 falls out.  An
// arithmetic shift of the high word by 63 makes the mask (all ones when bit
// 127 is set) that selects it, so neither a branch nor a memory index depends
// on the bit.
constexpr cell128 gf128_double(cell128 c, uint64_t reduction) {
    const uint64_t mask = static_cast<uint64_t>(static_cast<int64_t>(c.high) >> 63);
    return {(c.low << 1) ^ (reduction & mask), (c.high << 1) | (c.low >> 63)};
}

// ------------------------------------------------------------------ Mixing
// (a0, a1, a2, a3) := M (a0, a1, a2, a3) with M the circulant (2, 3, 1, 1):
// row j is 2a_j ^ 3a_(j+1) ^ a_(j+2) ^ a_(j+3), that is s ^ a_j ^ 2a_j ^
// 2a_(j+1) with s the XOR of all four cells.  Four doublings, and every new
// cell comes from the old ones only.
constexpr void mix4(cell128 &a0, cell128 &a1, cell128 &a2, cell128 &a3, uint64_t reduction) {
    const cell128 s = cell_xor(a0, a1, a2, a3);
    const cell128 d0 = gf128_double(a0, reduction), d1 = gf128_double(a1, reduction);
    const cell128 d2 = gf128_double(a2, reduction), d3 = gf128_double(a3, reduction);
    a0 = cell_xor(s, a0, d0, d1);
    a1 = cell_xor(s, a1, d1, d2);
    a2 = cell_xor(s, a2, d2, d3);
    a3 = cell_xor(s, a3, d3, d0);
}

// ---------------------------------------------------------------- AES round
// The four T-tables a round reads.  A unit that exports its own copies (the
// split-function unit's TE0 to TE3) hashes through those.
struct TTables {
    const uint32_t *te0, *te1, *te2, *te3;
};

inline constexpr TTables kTeTables = {kTe[0].data(), kTe[1].data(), kTe[2].data(), kTe[3].data()};

// Cell byte i (0 to 15): byte i % 8 of word i / 8, least significant first.
constexpr uint32_t cell_byte(cell128 c, int i) {
    return static_cast<uint32_t>((i < 8 ? c.low >> (8 * i) : c.high >> (8 * (i - 8))) & 0xff);
}

// One full AES encryption round (SubBytes, ShiftRows, MixColumns,
// AddRoundKey) of `x` under `key`.  Output word c is
// TE0[b(4c)] ^ TE1[b(4c+5)] ^ TE2[b(4c+10)] ^ TE3[b(4c+15)] (indices mod 16)
// ^ key word c.  The result is a value, so the output may replace the input.
constexpr cell128 aes_round(const TTables &t, cell128 x, cell128 key) {
    const uint32_t w0 = t.te0[cell_byte(x, 0)] ^ t.te1[cell_byte(x, 5)] ^ t.te2[cell_byte(x, 10)] ^
                        t.te3[cell_byte(x, 15)] ^ static_cast<uint32_t>(key.low);
    const uint32_t w1 = t.te0[cell_byte(x, 4)] ^ t.te1[cell_byte(x, 9)] ^ t.te2[cell_byte(x, 14)] ^
                        t.te3[cell_byte(x, 3)] ^ static_cast<uint32_t>(key.low >> 32);
    const uint32_t w2 = t.te0[cell_byte(x, 8)] ^ t.te1[cell_byte(x, 13)] ^ t.te2[cell_byte(x, 2)] ^
                        t.te3[cell_byte(x, 7)] ^ static_cast<uint32_t>(key.high);
    const uint32_t w3 = t.te0[cell_byte(x, 12)] ^ t.te1[cell_byte(x, 1)] ^ t.te2[cell_byte(x, 6)] ^
                        t.te3[cell_byte(x, 11)] ^ static_cast<uint32_t>(key.high >> 32);
    return {w0 | static_cast<uint64_t>(w1) << 32, w2 | static_cast<uint64_t>(w3) << 32};
}

// ------------------------------------------------------- Steps of a round
// On a state held as an object; a caller whose state may sit at any address
// copies it in and out.

// Step 1: the AES round of every cell under the one round key.
constexpr void subword_4x4_st(state_4x4 &s, cell128 key, const TTables &t) {
    for (cell128 &c : s.cell) c = aes_round(t, c, key);
}

// Step 2: column c is the cells c, c + 4, c + 8, c + 12.
constexpr void mix_column_4x4_st(state_4x4 &s) {
    for (int c = 0; c < 4; ++c)
        mix4(s.cell[c], s.cell[c + 4], s.cell[c + 8], s.cell[c + 12], kReduceMC4);
}

// Step 3: the constant triple of round `index` into the low words of column
// 3, rows 1 to 3.  `index` is 0 to 15; others read outside the table.
constexpr void add_constant_4x4_st(state_4x4 &s, int32_t index) {
    const std::size_t first = 3 * static_cast<std::size_t>(index);
    s.cell[7].low ^= Fibonacci_4x4[first];
    s.cell[11].low ^= Fibonacci_4x4[first + 1];
    s.cell[15].low ^= Fibonacci_4x4[first + 2];
}

// Step 4: diagonal d holds, in row r, the cell of column (r + d) mod 4.
constexpr void mix_diagonal_4x4_st(state_4x4 &s) {
    mix4(s.cell[0], s.cell[5], s.cell[10], s.cell[15], kReduceMD4);
    mix4(s.cell[1], s.cell[6], s.cell[11], s.cell[12], kReduceMD4);
    mix4(s.cell[2], s.cell[7], s.cell[8], s.cell[13], kReduceMD4);
    mix4(s.cell[3], s.cell[4], s.cell[9], s.cell[14], kReduceMD4);
}

// One round of P.
constexpr void permutation_p_4x4_st(state_4x4 &s, cell128 key, int32_t index, const TTables &t) {
    subword_4x4_st(s, key, t);
    mix_column_4x4_st(s);
    add_constant_4x4_st(s, index);
    mix_diagonal_4x4_st(s);
}

// ---------------------------------------------------------------- Absorbing
// Message words and the length go into the main diagonal, cells 0, 5, 10, 15.

// Word k of the 64-byte block into cell 5k.
inline void absorb_block(state_4x4 &s, const uint8_t *block) {
    for (int k = 0; k < 4; ++k) s.cell[5 * k] = cell_xor(s.cell[5 * k], load_cell(block + 16 * k));
}

// The same cell into each of the four.
constexpr void absorb_cell(state_4x4 &s, cell128 v) {
    for (int k = 0; k < 4; ++k) s.cell[5 * k] = cell_xor(s.cell[5 * k], v);
}

// ------------------------------------------------ The tables, checked here
constexpr bool cells_equal(cell128 a, cell128 b) { return a.low == b.low && a.high == b.high; }

// The zero cell becomes S(0) = 0x63 in every byte; key bytes land on the
// output bytes of the same position.
static_assert(cells_equal(aes_round(kTeTables, {0, 0}, {0, 0}),
                          {0x6363636363636363, 0x6363636363636363}));
static_assert(cells_equal(aes_round(kTeTables, {0, 0}, {3, 0x0100000000000000}),
                          {0x6363636363636360, 0x6263636363636363}));
// Bit 127 alone only reduces, bit 63 alone only carries.
static_assert(cells_equal(gf128_double({0, uint64_t{1} << 63}, kReduceMC4), {0x87, 0}));
static_assert(cells_equal(gf128_double({0, uint64_t{1} << 63}, kReduceMD4), {0x20008005, 0}));
static_assert(cells_equal(gf128_double({uint64_t{1} << 63, 0}, kReduceMD4), {0, 1}));

}  // namespace
}  // namespace quorix
