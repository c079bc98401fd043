// Row operations of the 256-bit VAES implementation, for the shared round
// and policy of common/vector_rows.hpp: two cells per 256-bit register, half
// a row of the state per register.  Register 2r + h holds columns 2h and
// 2h + 1 of row r, column 2h in the low 128-bit lane; each lane keeps the
// cell's own byte order (low word in the lower 64 bits, cell byte k in lane
// byte k), which is also the AES state order of the AES round instruction.
// Register i is therefore exactly the 32 bytes of the state at byte offset
// 32i.
//
// Internal to the unit built for VAES and AVX2 and its unit test probe
// (built the same way).  Everything has internal linkage so that no vector
// code can be shared with, or picked by the linker for, units built for the
// baseline processor.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/always_inline.hpp"
#include "common/ct_checks.hpp"
#include "common/folded_round_keys.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/crypt_hash.h"

namespace quorix::vaes256 {
namespace {

struct Ops {
    using vec = __m256i;
    using mask = vec;
    struct Row {
        vec low, high;  // columns 0 and 1, columns 2 and 3
    };
    // Columns 0 and 1 carry no constants, so their keys are the round key in
    // both lanes, one register for every row and round of a loop; only the
    // high halves read the table.
    struct Keys {
        vec key;
        const RowKeys &table;
    };

    QUORIX_ALWAYS_INLINE static vec loadu(const void *p) {
        return _mm256_loadu_si256(static_cast<const __m256i *>(p));
    }
    QUORIX_ALWAYS_INLINE static void storeu(void *p, vec v) {
        _mm256_storeu_si256(static_cast<__m256i *>(p), v);
    }
    QUORIX_ALWAYS_INLINE static vec zerov() { return _mm256_setzero_si256(); }
    QUORIX_ALWAYS_INLINE static vec xorv(vec a, vec b) { return _mm256_xor_si256(a, b); }

    // One full AES encryption round on both cells (ShiftRows, SubBytes,
    // MixColumns, then XOR with the key lane of the same position): exactly
    // the table-driven round of the portable code, per lane.
    QUORIX_ALWAYS_INLINE static vec aes_round(vec cells, vec keys) {
        return QUORIX_AES_ROUND_TAINT(_mm256_aesenc_epi128(cells, keys), cells, keys);
    }

    // --------------------------------------------------------- Doubling
    // Multiplication by alpha shifts each 128-bit cell left by one and folds
    // the bit shifted out at the top (bit 127) back in as the reduction
    // constant R.  Both halves of that are linear, so the mixing below adds
    // them as separate terms: the shift, which is quick, and the correction,
    // which is the deepest term of every output and goes in last.
    //
    // Adding each 64-bit word to itself shifts both words; what that loses
    // is bit 63 (which must become bit 64) and bit 127 (which becomes R).
    // The mask (R, 1) in each lane holds both corrections, and a blend by the
    // sign bit of each 32-bit element picks, word by word, the correction or
    // zero: the selector is the cell with element 3 (bit 127) moved under the
    // low word and element 1 (bit 63) under the high word.  Two instructions,
    // two deep, and no branch.
    QUORIX_ALWAYS_INLINE static mask doubling_mask(uint64_t reduction) {
        const auto r = static_cast<long long>(reduction);
        return _mm256_set_epi64x(1, r, 1, r);
    }

    // A value the compiler must take as it is: it neither folds a constant
    // through it nor regroups the XORs around it.  Without it gcc turns the
    // blend from zero into a compare and an AND (three deep instead of two)
    // and reorders the XOR trees below so that the correction is no longer
    // last.  Emits nothing.  MemorySanitizer checks every operand of inline
    // assembly instead of carrying its taint through, so its build goes
    // without the pin.
    QUORIX_ALWAYS_INLINE static vec pinned(vec x) {
#if !defined(QUORIX_MEMORY_SANITIZER)
        asm("" : "+x"(x));
#endif
        return x;
    }

    QUORIX_ALWAYS_INLINE static vec doubling_shift(vec x) { return _mm256_add_epi64(x, x); }
    QUORIX_ALWAYS_INLINE static vec doubling_correction(vec x, mask m) {
        const vec top_bits = _mm256_shuffle_epi32(x, _MM_SHUFFLE(1, 1, 3, 3));
        return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(pinned(zerov())),
                                                    _mm256_castsi256_ps(m),
                                                    _mm256_castsi256_ps(top_bits)));
    }
    // The whole doubling, which the unit test probe checks against the
    // portable one; the mixing adds its two terms apart.
    QUORIX_ALWAYS_INLINE static vec gf128_double(vec x, mask m) {
        return xorv(doubling_shift(x), doubling_correction(x, m));
    }

    // --------------------------------------------------------- Mixing
    // Four registers lane by lane: two columns or two diagonals at a time,
    // by the formula of common/circulant_mix.hpp with each doubling
    // d_j = 2t_j split into its shift s_j and correction c_j:
    //   new a0 = a1 ^ ((t2 ^ s0) ^ c0)       new a1 = ((a0 ^ t2) ^ s1) ^ c1
    //   new a2 = ((a3 ^ t0) ^ s2) ^ c2       new a3 = new a2 ^ (t2 ^ d0 ^ d1)
    // Everything but the corrections is ready two instructions after the
    // t_j.  Counted from the inputs, new a1 and a2 are four instructions
    // deep, new a0 five and new a3 six, one less each than with whole
    // doublings, for one instruction more (24).  The rounds are one chain, so
    // the depth counts; how much of it the processor hides depends on the
    // order of the instructions, hence the scheduling flags of
    // CMakeLists.txt.
    QUORIX_ALWAYS_INLINE static void mix4(vec &a0, vec &a1, vec &a2, vec &a3, mask m) {
        const vec t0 = xorv(a0, a1), t1 = xorv(a1, a2), t2 = xorv(a2, a3);
        const vec c1 = doubling_correction(t1, m);
        const vec t2d0 = xorv(pinned(xorv(t2, doubling_shift(t0))), doubling_correction(t0, m));
        const vec d1 = xorv(pinned(doubling_shift(t1)), c1);
        const vec n0 = xorv(a1, t2d0);
        const vec n1 = xorv(pinned(xorv(pinned(xorv(a0, t2)), doubling_shift(t1))), c1);
        const vec n2 = xorv(pinned(xorv(pinned(xorv(a3, t0)), doubling_shift(t2))),
                            doubling_correction(t2, m));
        a3 = xorv(n2, pinned(xorv(t2d0, d1)));
        a0 = n0;
        a1 = n1;
        a2 = n2;
    }
    // The mixing of four rows, both halves.
    QUORIX_ALWAYS_INLINE static void mix4(Row &r0, Row &r1, Row &r2, Row &r3, mask m) {
        mix4(r0.low, r1.low, r2.low, r3.low, m);
        mix4(r0.high, r1.high, r2.high, r3.high, m);
    }

    // --------------------------------------------------------- Rows
    // With two cells per register, rotating a row by two columns only swaps
    // the names of its two registers, and rotating it by one or three takes
    // the same two lane crossings: in the round's diagonal layout rows 1 and
    // 3 cost nothing, rows 0 and 2 two instructions each way.
    //
    // The high lane of a and the low lane of b.
    QUORIX_ALWAYS_INLINE static vec across(vec a, vec b) {
        return _mm256_permute2x128_si256(a, b, 0x21);
    }
    template <int Columns>
    QUORIX_ALWAYS_INLINE static Row rotate(Row r) {
        if constexpr (Columns % 2 == 0) {
            return Columns == 0 ? r : Row{r.high, r.low};
        } else {
            const vec one_two = across(r.low, r.high), three_zero = across(r.high, r.low);
            return Columns == 1 ? Row{one_two, three_zero} : Row{three_zero, one_two};
        }
    }

    QUORIX_ALWAYS_INLINE static Row load_row(const cell128 *cells) {
        return {loadu(cells), loadu(cells + 2)};
    }
    QUORIX_ALWAYS_INLINE static void store_row(cell128 *cells, Row row) {
        storeu(cells, row.low);
        storeu(cells + 2, row.high);
    }

    template <RoundKey K>
    QUORIX_ALWAYS_INLINE static Keys keys(int index) {
        const auto low = static_cast<long long>(kRoundKeyLow<K>);
        return {_mm256_set_epi64x(0, low, 0, low), round_keys<K>(index)};
    }
    QUORIX_ALWAYS_INLINE static Row aes_round_row(Row row, const Keys &round, int r) {
        return {aes_round(row.low, round.key),
                aes_round(row.high, loadu(&round.table.words[r][4]))};
    }

    // The main diagonal, cells 0, 5, 10 and 15, is the low lane of row 0's
    // low half, the high lane of row 1's low half, the low lane of row 2's
    // high half and the high lane of row 3's high half.  XORs the low lane of
    // `first` into cell 0, its high lane into cell 5, and likewise `second`
    // into cells 10 and 15.
    QUORIX_ALWAYS_INLINE static void add_to_diagonal(Row (&rows)[4], vec first, vec second) {
        const auto low_lane = [](vec x) { return _mm256_blend_epi32(zerov(), x, 0x0F); };
        const auto high_lane = [](vec x) { return _mm256_blend_epi32(zerov(), x, 0xF0); };
        rows[0].low = xorv(rows[0].low, low_lane(first));
        rows[1].low = xorv(rows[1].low, high_lane(first));
        rows[2].high = xorv(rows[2].high, low_lane(second));
        rows[3].high = xorv(rows[3].high, high_lane(second));
    }

    // Block word k goes into cell 5k.
    QUORIX_ALWAYS_INLINE static void absorb(Row (&rows)[4], const uint8_t *block) {
        add_to_diagonal(rows, loadu(block), loadu(block + 32));
    }

    // The bit length goes into the low words of cells 0, 5, 10 and 15.
    QUORIX_ALWAYS_INLINE static void inject_length(Row (&rows)[4], uint64_t bits) {
        const auto b = static_cast<long long>(bits);
        const vec length = _mm256_set_epi64x(0, b, 0, b);
        add_to_diagonal(rows, length, length);
    }
};

}  // namespace
}  // namespace quorix::vaes256
