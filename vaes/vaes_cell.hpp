// Row operations of the VAES implementation, for the shared round and
// policy of common/vector_rows.hpp: four cells per 512-bit register, one row
// of the state per register.  Register r holds row r with column c in
// 128-bit lane c, and each lane keeps the cell's own byte order (low word in
// the lower 64 bits, cell byte k in lane byte k), which is also the AES state
// order of the AES round instruction.  Row r is therefore exactly the 64
// bytes of the state at byte offset 64r.
//
// Internal to the VAES unit (built for VAES and AVX-512F) and its unit test
// probe (built the same way).  Everything has internal linkage so that no
// vector code can be shared with, or picked by the linker for, units built
// for the baseline processor.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/always_inline.hpp"
#include "common/ct_checks.hpp"
#include "common/folded_round_keys.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/crypt_hash.h"

namespace quorix::vaes {
namespace {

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

struct Ops {
    using vec = __m512i;
    using Row = vec;
    using mask = vec;
    // The rows' AES keys, one register per row (see folded_round_keys.hpp).
    using Keys = RowKeys;

    QUORIX_ALWAYS_INLINE static vec loadu(const void *p) { return _mm512_loadu_si512(p); }
    QUORIX_ALWAYS_INLINE static void storeu(void *p, vec v) { _mm512_storeu_si512(p, v); }
    QUORIX_ALWAYS_INLINE static vec xorv(vec a, vec b) { return _mm512_xor_si512(a, b); }
    // Three-input logic in one instruction.  The first operand is the one
    // that should arrive last: on some processors it has the shortest
    // latency.  MemorySanitizer does not model the three-input logic and
    // reports its operands instead of carrying their taint, so its build
    // spells the same data flow with two instructions.
#if defined(QUORIX_MEMORY_SANITIZER)
    QUORIX_ALWAYS_INLINE static vec xor3(vec last, vec b, vec c) { return xorv(xorv(last, b), c); }
    // (last AND m) XOR c.
    QUORIX_ALWAYS_INLINE static vec and_xor(vec last, vec m, vec c) {
        return xorv(_mm512_and_si512(last, m), c);
    }
#else
    QUORIX_ALWAYS_INLINE static vec xor3(vec last, vec b, vec c) {
        return _mm512_ternarylogic_epi64(last, b, c, 0x96);
    }
    // (last AND m) XOR c.
    QUORIX_ALWAYS_INLINE static vec and_xor(vec last, vec m, vec c) {
        return _mm512_ternarylogic_epi64(last, m, c, 0x6A);
    }
#endif

    // One full AES encryption round on each of the four cells (ShiftRows,
    // SubBytes, MixColumns, then XOR with the key lane of the same position):
    // exactly the table-driven round of the portable code, per lane.
    QUORIX_ALWAYS_INLINE static vec aes_round(vec row, vec keys) {
        return QUORIX_AES_ROUND_TAINT(_mm512_aesenc_epi128(row, keys), row, keys);
    }

    // --------------------------------------------------------- Doubling
    // Multiplication by alpha shifts each 128-bit cell left by one and folds
    // the bit shifted out at the top (bit 127) back in as the reduction
    // constant R.
    //
    // Adding each 64-bit word to itself shifts both words; what that loses
    // is bit 63 (which must become bit 64) and bit 127 (which becomes R).  An
    // arithmetic shift by 63 turns each word into all ones where its top bit
    // is set; swapping the two words of each lane puts bit 127's mask on the
    // low word and bit 63's on the high word, and the mask (R, 1) in every
    // lane turns them into the reduction and the carry.  Three dependent
    // instructions and no branch; the final AND-XOR is one ternary-logic
    // instruction, and the mixing folds further XORs into it.
    QUORIX_ALWAYS_INLINE static mask doubling_mask(uint64_t reduction) {
        const auto r = static_cast<long long>(reduction);
        return _mm512_set_epi64(1, r, 1, r, 1, r, 1, r);
    }
    QUORIX_ALWAYS_INLINE static vec shift_words(vec x) { return _mm512_add_epi64(x, x); }
    QUORIX_VAES_UNDEFINED_PASS_THROUGH_BEGIN
    QUORIX_ALWAYS_INLINE static vec top_bits(vec x) {
        return _mm512_shuffle_epi32(_mm512_srai_epi64(x, 63), _MM_PERM_BADC);
    }
    QUORIX_VAES_UNDEFINED_PASS_THROUGH_END
    QUORIX_ALWAYS_INLINE static vec gf128_double(vec x, mask m) {
        return and_xor(top_bits(x), m, shift_words(x));
    }

    // --------------------------------------------------------- Mixing
    // (a0, a1, a2, a3) := M (a0, a1, a2, a3), lane by lane, with M the
    // circulant (2, 3, 1, 1).  Row j is a_(j+1) ^ a_(j+2) ^ a_(j+3) ^ 2 t_j
    // with t_j = a_j ^ a_(j+1).  Three doublings suffice: every column of M
    // adds up to 1, so the new rows add up to the old rows' sum t0 ^ t2,
    // which gives new a3 = new a0 ^ new a1 ^ new a2 ^ t0 ^ t2, two
    // instructions after the others.  Each of the first three rows takes five
    // instructions besides the t_j: the shifted t_j with the two other terms
    // in one ternary XOR, the two that make the mask of t_j's top bits, and
    // the AND-XOR that adds them.
    //
    // Twenty instructions in all.  (Four doublings, one per row, make every
    // row ready at the same time but take 24 instructions; the hash is
    // limited more by the number of instructions than by this latency, and
    // ran 6% slower.)
    QUORIX_ALWAYS_INLINE static void mix4(vec &a0, vec &a1, vec &a2, vec &a3, mask m) {
        const vec t0 = xorv(a0, a1), t1 = xorv(a1, a2), t2 = xorv(a2, a3);
        const vec t02 = xorv(t0, t2);
        const vec n0 = and_xor(top_bits(t0), m, xor3(shift_words(t0), a1, t2));
        const vec n1 = and_xor(top_bits(t1), m, xor3(shift_words(t1), a0, t2));
        const vec n2 = and_xor(top_bits(t2), m, xor3(shift_words(t2), a3, t0));
        a3 = xorv(xor3(n2, n0, n1), t02);
        a0 = n0;
        a1 = n1;
        a2 = n2;
    }

    // --------------------------------------------------------- Rows
    // A row's columns move by one lane shuffle.
    QUORIX_VAES_UNDEFINED_PASS_THROUGH_BEGIN
    template <int Columns>
    QUORIX_ALWAYS_INLINE static Row rotate(Row x) {
        constexpr int imm = ((0 + Columns) % 4) | ((1 + Columns) % 4) << 2 |
                            ((2 + Columns) % 4) << 4 | ((3 + Columns) % 4) << 6;
        return _mm512_shuffle_i64x2(x, x, imm);
    }
    QUORIX_VAES_UNDEFINED_PASS_THROUGH_END

    QUORIX_ALWAYS_INLINE static Row load_row(const cell128 *cells) { return loadu(cells); }
    QUORIX_ALWAYS_INLINE static void store_row(cell128 *cells, Row row) { storeu(cells, row); }

    template <RoundKey K>
    QUORIX_ALWAYS_INLINE static const Keys &keys(int index) {
        return round_keys<K>(index);
    }
    // Row r's keys are the AES instruction's memory operand.
    QUORIX_ALWAYS_INLINE static Row aes_round_row(Row row, const Keys &round, int r) {
        return aes_round(row, loadu(round.words[r]));
    }

    // Block word k goes into cell 5k: lane k of row k.
    QUORIX_ALWAYS_INLINE static void absorb(Row (&rows)[4], const uint8_t *block) {
        const vec words = loadu(block);
        for (int k = 0; k < 4; ++k)
            rows[k] = _mm512_mask_xor_epi64(rows[k], static_cast<__mmask8>(3u << (2 * k)), rows[k],
                                            words);
    }

    // The bit length goes into the low words of cells 0, 5, 10 and 15.
    QUORIX_ALWAYS_INLINE static void inject_length(Row (&rows)[4], uint64_t bits) {
        const vec length = _mm512_set1_epi64(static_cast<long long>(bits));
        for (int k = 0; k < 4; ++k)
            rows[k] = _mm512_mask_xor_epi64(rows[k], static_cast<__mmask8>(1u << (2 * k)), rows[k],
                                            length);
    }
};

}  // namespace
}  // namespace quorix::vaes
