// Cell arithmetic and the round of the VAES implementation: four cells per
// 512-bit register, one row of the state per register.  Register r holds row
// r with column c in 128-bit lane c, and each lane keeps the cell's own byte
// order (low word in the lower 64 bits, cell byte k in lane byte k), which is
// also the AES state order of the AES round instruction.  Row r is therefore
// exactly the 64 bytes of the state at byte offset 64r.
//
// Internal to the VAES unit (built for VAES and AVX-512F) and its unit test
// probe (built the same way).  Everything has internal linkage so that no
// vector code can be shared with, or picked by the linker for, units built
// for the baseline processor.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/ct_checks.hpp"
#include "common/always_inline.hpp"
#include "common/folded_round_keys.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/crypt_hash.h"

namespace quorix::vaes {
namespace {

using zvec = __m512i;

// GCC 12's AVX-512 header leaves the pass-through operand of the unmasked
// shift and shuffle intrinsics deliberately undefined and then warns about it
// wherever they are inlined (fixed in GCC 13).  The helpers that use them are
// wrapped in these, which silence that warning for them alone.
#if defined(__GNUC__) && !defined(__clang__)
#define QUORIX_VAES_UNDEFINED_PASS_THROUGH_BEGIN                                         \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wuninitialized\"") \
        _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")
#define QUORIX_VAES_UNDEFINED_PASS_THROUGH_END _Pragma("GCC diagnostic pop")
#else
#define QUORIX_VAES_UNDEFINED_PASS_THROUGH_BEGIN
#define QUORIX_VAES_UNDEFINED_PASS_THROUGH_END
#endif

QUORIX_ALWAYS_INLINE zvec loadu(const void *p) { return _mm512_loadu_si512(p); }
QUORIX_ALWAYS_INLINE void storeu(void *p, zvec v) { _mm512_storeu_si512(p, v); }
QUORIX_ALWAYS_INLINE zvec xorv(zvec a, zvec b) { return _mm512_xor_si512(a, b); }
// Three-input logic in one instruction.  The first operand is the one that
// should arrive last: on some processors it has the shortest latency.
// MemorySanitizer does not model the three-input logic and reports its
// operands instead of carrying their taint, so its build spells the same
// data flow with two instructions.
#if defined(QUORIX_MEMORY_SANITIZER)
QUORIX_ALWAYS_INLINE zvec xor3(zvec last, zvec b, zvec c) { return xorv(xorv(last, b), c); }
// (last AND m) XOR c.
QUORIX_ALWAYS_INLINE zvec and_xor(zvec last, zvec m, zvec c) {
    return xorv(_mm512_and_si512(last, m), c);
}
#else
QUORIX_ALWAYS_INLINE zvec xor3(zvec last, zvec b, zvec c) {
    return _mm512_ternarylogic_epi64(last, b, c, 0x96);
}
// (last AND m) XOR c.
QUORIX_ALWAYS_INLINE zvec and_xor(zvec last, zvec m, zvec c) {
    return _mm512_ternarylogic_epi64(last, m, c, 0x6A);
}
#endif

// One full AES encryption round on each of the four cells (ShiftRows,
// SubBytes, MixColumns, then XOR with the key lane of the same position):
// exactly the table-driven round of the portable code, per lane.
QUORIX_ALWAYS_INLINE zvec aes_round(zvec row, zvec keys) {
    return QUORIX_AES_ROUND_TAINT(_mm512_aesenc_epi128(row, keys), row, keys);
}

// ------------------------------------------------------------- Doubling
// Multiplication by alpha shifts each 128-bit cell left by one and folds the
// bit shifted out at the top (bit 127) back in as the reduction constant R.
//
// Adding each 64-bit word to itself shifts both words; what that loses is
// bit 63 (which must become bit 64) and bit 127 (which becomes R).  An
// arithmetic shift by 63 turns each word into all ones where its top bit is
// set; swapping the two words of each lane puts bit 127's mask on the low
// word and bit 63's on the high word, and the mask (R, 1) in every lane turns
// them into the reduction and the carry.  Three dependent instructions and
// no branch; the final AND-XOR is one ternary-logic instruction, and the
// mixing folds further XORs into it.
QUORIX_ALWAYS_INLINE zvec doubling_mask(uint64_t reduction) {
    return _mm512_set_epi64(1, static_cast<long long>(reduction), 1,
                            static_cast<long long>(reduction), 1, static_cast<long long>(reduction),
                            1, static_cast<long long>(reduction));
}
QUORIX_ALWAYS_INLINE zvec shift_words(zvec x) { return _mm512_add_epi64(x, x); }
QUORIX_VAES_UNDEFINED_PASS_THROUGH_BEGIN
QUORIX_ALWAYS_INLINE zvec top_bits(zvec x) {
    return _mm512_shuffle_epi32(_mm512_srai_epi64(x, 63), _MM_PERM_BADC);
}
QUORIX_VAES_UNDEFINED_PASS_THROUGH_END
QUORIX_ALWAYS_INLINE zvec gf128_double(zvec x, zvec mask) {
    return and_xor(top_bits(x), mask, shift_words(x));
}

// ------------------------------------------------------------- Mixing
// (a0, a1, a2, a3) := M (a0, a1, a2, a3), lane by lane, with M the circulant
// (2, 3, 1, 1).  Row j is a_(j+1) ^ a_(j+2) ^ a_(j+3) ^ 2 t_j with
// t_j = a_j ^ a_(j+1).  Three doublings suffice: every column of M adds up to
// 1, so the new rows add up to the old rows' sum t0 ^ t2, which gives
// new a3 = new a0 ^ new a1 ^ new a2 ^ t0 ^ t2, two instructions after the
// others.  Each of the first three rows takes five instructions besides the
// t_j: the shifted t_j with the two other terms in one ternary XOR, the two
// that make the mask of t_j's top bits, and the AND-XOR that adds them.
//
// Twenty instructions in all.  (Four doublings, one per row, make every row
// ready at the same time but take 24 instructions; the hash is limited more
// by the number of instructions than by this latency, and ran 6% slower.)
QUORIX_ALWAYS_INLINE void mix4(zvec &a0, zvec &a1, zvec &a2, zvec &a3, zvec mask) {
    const zvec t0 = xorv(a0, a1), t1 = xorv(a1, a2), t2 = xorv(a2, a3);
    const zvec t02 = xorv(t0, t2);
    const zvec n0 = and_xor(top_bits(t0), mask, xor3(shift_words(t0), a1, t2));
    const zvec n1 = and_xor(top_bits(t1), mask, xor3(shift_words(t1), a0, t2));
    const zvec n2 = and_xor(top_bits(t2), mask, xor3(shift_words(t2), a3, t0));
    a3 = xorv(xor3(n2, n0, n1), t02);
    a0 = n0;
    a1 = n1;
    a2 = n2;
}

// ------------------------------------------------------------- Layouts
// The column mixing works lane by lane on the rows as they are.  For the
// diagonal mixing, row r is rotated so that its lane j holds column
// (j + r + 1) mod 4: lane j of the four rows is then diagonal j + 1, row 0
// first.  Row 3 needs no rotation in this layout, which is why the mixing
// computes that row last.
QUORIX_VAES_UNDEFINED_PASS_THROUGH_BEGIN
template <int Lanes>
QUORIX_ALWAYS_INLINE zvec rotate_lanes(zvec x) {  // lane j := lane (j + Lanes) mod 4
    constexpr int imm = ((0 + Lanes) % 4) | ((1 + Lanes) % 4) << 2 | ((2 + Lanes) % 4) << 4 |
                        ((3 + Lanes) % 4) << 6;
    return _mm512_shuffle_i64x2(x, x, imm);
}
QUORIX_VAES_UNDEFINED_PASS_THROUGH_END

// ------------------------------------------------------------- The round
struct Rows {
    zvec row[4];
};

QUORIX_ALWAYS_INLINE Rows load_rows(const state_4x4 *cells) {
    return {{loadu(&cells->cell[0]), loadu(&cells->cell[4]), loadu(&cells->cell[8]),
             loadu(&cells->cell[12])}};
}

QUORIX_ALWAYS_INLINE void store_rows(const Rows &s, state_4x4 *cells) {
    for (int r = 0; r < 4; ++r) storeu(&cells->cell[4 * r], s.row[r]);
}

// One round of P under the AES keys `keys` (a round key with its round
// index's folded constants).
QUORIX_ALWAYS_INLINE void permutation_p_4x4_st(Rows &s, const RowKeys &keys) {
    zvec a0 = aes_round(s.row[0], loadu(keys.words[0]));
    zvec a1 = aes_round(s.row[1], loadu(keys.words[1]));
    zvec a2 = aes_round(s.row[2], loadu(keys.words[2]));
    zvec a3 = aes_round(s.row[3], loadu(keys.words[3]));
    mix4(a0, a1, a2, a3, doubling_mask(kReduceMC4));  // columns (constants included)
    a0 = rotate_lanes<1>(a0);
    a1 = rotate_lanes<2>(a1);
    a2 = rotate_lanes<3>(a2);
    mix4(a0, a1, a2, a3, doubling_mask(kReduceMD4));  // diagonals
    s.row[0] = rotate_lanes<3>(a0);
    s.row[1] = rotate_lanes<2>(a1);
    s.row[2] = rotate_lanes<1>(a2);
    s.row[3] = a3;
}

// One round of P under the mode's round key K with round index `index`.
template <RoundKey K>
QUORIX_ALWAYS_INLINE void permutation_p_4x4_st(Rows &s, int index) {
    permutation_p_4x4_st(s, round_keys<K>(index));
}

// Block word k goes into cell 5k: lane k of row k.
QUORIX_ALWAYS_INLINE void absorb(Rows &s, const uint8_t *block) {
    const zvec words = loadu(block);
    for (int k = 0; k < 4; ++k)
        s.row[k] =
            _mm512_mask_xor_epi64(s.row[k], static_cast<__mmask8>(3u << (2 * k)), s.row[k], words);
}

// The bit length goes into the low words of cells 0, 5, 10 and 15.
QUORIX_ALWAYS_INLINE void inject_length(Rows &s, uint64_t bits) {
    const zvec length = _mm512_set1_epi64(static_cast<long long>(bits));
    for (int k = 0; k < 4; ++k)
        s.row[k] =
            _mm512_mask_xor_epi64(s.row[k], static_cast<__mmask8>(1u << (2 * k)), s.row[k], length);
}

}  // namespace
}  // namespace quorix::vaes
