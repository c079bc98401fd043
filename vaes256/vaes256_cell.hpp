// Cell arithmetic and the round of the 256-bit VAES implementation: two
// cells per 256-bit register, half a row of the state per register.
// Register 2r + h holds columns 2h and 2h + 1 of row r, column 2h in the low
// 128-bit lane; each lane keeps the cell's own byte order (low word in the
// lower 64 bits, cell byte k in lane byte k), which is also the AES state
// order of the AES round instruction.  Register i is therefore exactly the
// 32 bytes of the state at byte offset 32i.
//
// Internal to the unit built for VAES and AVX2 and its unit test probe
// (built the same way).  Everything has internal linkage so that no vector
// code can be shared with, or picked by the linker for, units built for the
// baseline processor.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/ct_checks.hpp"
#include "common/always_inline.hpp"
#include "common/folded_round_keys.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/crypt_hash.h"

namespace quorix::vaes256 {
namespace {

using yvec = __m256i;

QUORIX_ALWAYS_INLINE yvec loadu(const void *p) {
    return _mm256_loadu_si256(static_cast<const __m256i *>(p));
}
QUORIX_ALWAYS_INLINE void storeu(void *p, yvec v) {
    _mm256_storeu_si256(static_cast<__m256i *>(p), v);
}
QUORIX_ALWAYS_INLINE yvec zerov() { return _mm256_setzero_si256(); }
QUORIX_ALWAYS_INLINE yvec xorv(yvec a, yvec b) { return _mm256_xor_si256(a, b); }

// One full AES encryption round on both cells (ShiftRows, SubBytes,
// MixColumns, then XOR with the key lane of the same position): exactly the
// table-driven round of the portable code, per lane.
QUORIX_ALWAYS_INLINE yvec aes_round(yvec cells, yvec keys) {
    return QUORIX_AES_ROUND_TAINT(_mm256_aesenc_epi128(cells, keys), cells, keys);
}

// ------------------------------------------------------------- Doubling
// Multiplication by alpha shifts each 128-bit cell left by one and folds the
// bit shifted out at the top (bit 127) back in as the reduction constant R.
// Both halves of that are linear, so the mixing below adds them as separate
// terms: the shift, which is quick, and the correction, which is the
// deepest term of every output and goes in last.
//
// Adding each 64-bit word to itself shifts both words; what that loses is
// bit 63 (which must become bit 64) and bit 127 (which becomes R).  The mask
// (R, 1) in each lane holds both corrections, and a blend by the sign bit of
// each 32-bit element picks, word by word, the correction or zero: the
// selector is the cell with element 3 (bit 127) moved under the low word and
// element 1 (bit 63) under the high word.  Two instructions, two deep, and
// no branch.
QUORIX_ALWAYS_INLINE yvec doubling_mask(uint64_t reduction) {
    return _mm256_set_epi64x(1, static_cast<long long>(reduction), 1,
                             static_cast<long long>(reduction));
}

// A value the compiler must take as it is: it neither folds a constant
// through it nor regroups the XORs around it.  Without it gcc turns the
// blend from zero into a compare and an AND (three deep instead of two) and
// reorders the XOR trees below so that the correction is no longer last.
// Emits nothing.  MemorySanitizer checks every operand of inline assembly
// instead of carrying its taint through, so its build goes without the pin.
QUORIX_ALWAYS_INLINE yvec pinned(yvec x) {
#if !defined(QUORIX_MEMORY_SANITIZER)
    asm("" : "+x"(x));
#endif
    return x;
}

QUORIX_ALWAYS_INLINE yvec doubling_shift(yvec x) { return _mm256_add_epi64(x, x); }
QUORIX_ALWAYS_INLINE yvec doubling_correction(yvec x, yvec mask) {
    const yvec top_bits = _mm256_shuffle_epi32(x, _MM_SHUFFLE(1, 1, 3, 3));
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(pinned(zerov())),
                                                _mm256_castsi256_ps(mask),
                                                _mm256_castsi256_ps(top_bits)));
}
// The whole doubling, which the unit test probe checks against the portable
// one; the mixing adds its two terms apart.
QUORIX_ALWAYS_INLINE yvec gf128_double(yvec x, yvec mask) {
    return xorv(doubling_shift(x), doubling_correction(x, mask));
}

// ------------------------------------------------------------- Mixing
// Four registers lane by lane: two columns or two diagonals at a time, by
// the formula of common/circulant_mix.hpp with each doubling d_j = 2t_j
// split into its shift s_j and correction c_j:
//   new a0 = a1 ^ ((t2 ^ s0) ^ c0)       new a1 = ((a0 ^ t2) ^ s1) ^ c1
//   new a2 = ((a3 ^ t0) ^ s2) ^ c2       new a3 = new a2 ^ (t2 ^ d0 ^ d1)
// Everything but the corrections is ready two instructions after the t_j.
// Counted from the inputs, new a1 and a2 are four instructions deep, new a0
// five and new a3 six, one less each than with whole doublings, for one
// instruction more (24).  The rounds are one chain, so the depth counts;
// how much of it the processor hides depends on the order of the
// instructions, hence the scheduling flags of CMakeLists.txt.
QUORIX_ALWAYS_INLINE void mix4(yvec &a0, yvec &a1, yvec &a2, yvec &a3, yvec mask) {
    const yvec t0 = xorv(a0, a1), t1 = xorv(a1, a2), t2 = xorv(a2, a3);
    const yvec c1 = doubling_correction(t1, mask);
    const yvec t2d0 = xorv(pinned(xorv(t2, doubling_shift(t0))), doubling_correction(t0, mask));
    const yvec d1 = xorv(pinned(doubling_shift(t1)), c1);
    const yvec n0 = xorv(a1, t2d0);
    const yvec n1 = xorv(pinned(xorv(pinned(xorv(a0, t2)), doubling_shift(t1))), c1);
    const yvec n2 =
        xorv(pinned(xorv(pinned(xorv(a3, t0)), doubling_shift(t2))), doubling_correction(t2, mask));
    a3 = xorv(n2, pinned(xorv(t2d0, d1)));
    a0 = n0;
    a1 = n1;
    a2 = n2;
}

// ------------------------------------------------------------- Layouts
// The column mixing works lane by lane on the registers as they are: the
// four registers of one half, row 0 first.  For the diagonal mixing, row r
// is rotated so that its lane j holds column (j + r + 1) mod 4, as in the
// 512-bit implementation: lane j of the four rotated rows is then diagonal
// j + 1, row 0 first.  With two cells per register, rotating a row by two
// columns only swaps the names of its two registers, and rotating it by one
// or three takes the same two lane crossings: rows 1 and 3 cost nothing,
// rows 0 and 2 two instructions each way.
struct Row {
    yvec low, high;  // columns 0 and 1, columns 2 and 3
};

// The high lane of a and the low lane of b.
QUORIX_ALWAYS_INLINE yvec across(yvec a, yvec b) { return _mm256_permute2x128_si256(a, b, 0x21); }

// Lane j := column (j + Columns) mod 4, for Columns 0 to 3.
template <int Columns>
QUORIX_ALWAYS_INLINE Row rotate(Row r) {
    if constexpr (Columns % 2 == 0) {
        return Columns == 0 ? r : Row{r.high, r.low};
    } else {
        const yvec one_two = across(r.low, r.high), three_zero = across(r.high, r.low);
        return Columns == 1 ? Row{one_two, three_zero} : Row{three_zero, one_two};
    }
}

// ------------------------------------------------------------- The round
// The state: row r in rows[r], so register i of the layout above is
// rows[i / 2].low or .high.  Every access below names its row and half, with
// no loop over them, so that the compiler keeps the eight registers out of
// memory at any optimisation level.
struct Rows {
    Row row[4];
};

QUORIX_ALWAYS_INLINE Row load_row(const state_4x4 *cells, int r) {
    return {loadu(&cells->cell[4 * r]), loadu(&cells->cell[4 * r + 2])};
}
QUORIX_ALWAYS_INLINE void store_row(Row row, state_4x4 *cells, int r) {
    storeu(&cells->cell[4 * r], row.low);
    storeu(&cells->cell[4 * r + 2], row.high);
}

QUORIX_ALWAYS_INLINE Rows load_rows(const state_4x4 *cells) {
    return {{load_row(cells, 0), load_row(cells, 1), load_row(cells, 2), load_row(cells, 3)}};
}
QUORIX_ALWAYS_INLINE void store_rows(const Rows &s, state_4x4 *cells) {
    store_row(s.row[0], cells, 0);
    store_row(s.row[1], cells, 1);
    store_row(s.row[2], cells, 2);
    store_row(s.row[3], cells, 3);
}

// The AES round of the four cells of row r.  Columns 0 and 1 carry no
// constants, so their keys are the round key in both lanes, one register for
// every row and round of a loop; only the high halves read the table.
QUORIX_ALWAYS_INLINE Row aes_round(Row row, yvec round_key, const RowKeys &keys, int r) {
    return {aes_round(row.low, round_key), aes_round(row.high, loadu(&keys.words[r][4]))};
}

// The mixing of four rows, both halves, with the doubling mask `mask`.
QUORIX_ALWAYS_INLINE void mix4(Row &r0, Row &r1, Row &r2, Row &r3, yvec mask) {
    mix4(r0.low, r1.low, r2.low, r3.low, mask);
    mix4(r0.high, r1.high, r2.high, r3.high, mask);
}

// One round of P under the key (key_low, 0) with round index `index`; only
// the mode's keys 0, 3 and 4 are supported.  The round constants ride in the
// AES keys (see folded_round_keys.hpp).
template <RoundKey K>
QUORIX_ALWAYS_INLINE void permutation_p_4x4_st(Rows &s, int index) {
    const RowKeys &keys = round_keys<K>(index);
    const yvec key = _mm256_set_epi64x(0, static_cast<long long>(kRoundKeyLow<K>), 0,
                                       static_cast<long long>(kRoundKeyLow<K>));
    Row r0 = aes_round(s.row[0], key, keys, 0), r1 = aes_round(s.row[1], key, keys, 1);
    Row r2 = aes_round(s.row[2], key, keys, 2), r3 = aes_round(s.row[3], key, keys, 3);
    mix4(r0, r1, r2, r3, doubling_mask(kReduceMC4));  // columns (constants included)
    r0 = rotate<1>(r0);
    r1 = rotate<2>(r1);
    r2 = rotate<3>(r2);
    mix4(r0, r1, r2, r3, doubling_mask(kReduceMD4));  // diagonals
    s.row[0] = rotate<3>(r0);
    s.row[1] = rotate<2>(r1);
    s.row[2] = rotate<1>(r2);
    s.row[3] = r3;
}

// The main diagonal, cells 0, 5, 10 and 15, is the low lane of row 0's low
// half, the high lane of row 1's low half, the low lane of row 2's high half
// and the high lane of row 3's high half.  XORs the low lane of `first` into
// cell 0, its high lane into cell 5, and likewise `second` into cells 10
// and 15.
QUORIX_ALWAYS_INLINE void add_to_diagonal(Rows &s, yvec first, yvec second) {
    const auto low_lane = [](yvec x) { return _mm256_blend_epi32(zerov(), x, 0x0F); };
    const auto high_lane = [](yvec x) { return _mm256_blend_epi32(zerov(), x, 0xF0); };
    s.row[0].low = xorv(s.row[0].low, low_lane(first));
    s.row[1].low = xorv(s.row[1].low, high_lane(first));
    s.row[2].high = xorv(s.row[2].high, low_lane(second));
    s.row[3].high = xorv(s.row[3].high, high_lane(second));
}

// Block word k goes into cell 5k.
QUORIX_ALWAYS_INLINE void absorb(Rows &s, const uint8_t *block) {
    add_to_diagonal(s, loadu(block), loadu(block + 32));
}

// The bit length goes into the low words of cells 0, 5, 10 and 15.
QUORIX_ALWAYS_INLINE void inject_length(Rows &s, uint64_t bits) {
    const yvec length =
        _mm256_set_epi64x(0, static_cast<long long>(bits), 0, static_cast<long long>(bits));
    add_to_diagonal(s, length, length);
}

}  // namespace
}  // namespace quorix::vaes256
