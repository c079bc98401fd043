// Cell arithmetic of the AES-NI implementation: one 128-bit cell per vector
// register, in the cell's own byte order (low word in the low lane, cell byte
// k in register byte k), which is also the AES state order of the AES round
// instruction, so no byte is ever swapped.  The round and the mode on top of
// it are the shared ones of common/vector_cells.hpp.
//
// Internal to the AES-NI unit (built for AES-NI and AVX) and its unit test
// (which includes it in a region compiled for them).  Everything has internal
// linkage so that no vector code can be shared with, or picked by the linker
// for, units built for the baseline processor.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "common/ct_checks.hpp"
#include "common/always_inline.hpp"
#include "quorix/crypt_hash.h"

namespace quorix::aesni {
namespace {

struct Ops {
    using vec = __m128i;
    using mask = __m128i;

    QUORIX_ALWAYS_INLINE static vec load_cell(const cell128 *c) { return load_bytes(c); }
    QUORIX_ALWAYS_INLINE static void store_cell(cell128 *c, vec v) { store_bytes(c, v); }
    QUORIX_ALWAYS_INLINE static vec load_bytes(const void *p) {
        return _mm_loadu_si128(static_cast<const __m128i *>(p));
    }
    QUORIX_ALWAYS_INLINE static void store_bytes(void *p, vec v) {
        _mm_storeu_si128(static_cast<__m128i *>(p), v);
    }
    QUORIX_ALWAYS_INLINE static vec zerov() { return _mm_setzero_si128(); }
    QUORIX_ALWAYS_INLINE static vec xorv(vec a, vec b) { return _mm_xor_si128(a, b); }

    // A cell whose low word is `low` and whose high word is zero: round keys,
    // round constants and the bit length all enter the state this way.
    QUORIX_ALWAYS_INLINE static vec low_lane(uint64_t low) {
        return _mm_cvtsi64_si128(static_cast<long long>(low));
    }

    // One full AES encryption round (ShiftRows, SubBytes, MixColumns, then
    // XOR with the key): exactly the table-driven round of the portable code.
    QUORIX_ALWAYS_INLINE static vec aes_round(vec cell, vec key) {
        return QUORIX_AES_ROUND_TAINT(_mm_aesenc_si128(cell, key), cell, key);
    }

    // Multiplication by alpha shifts the 128-bit cell left by one and folds
    // the bit shifted out at the top (bit 127) back in as the reduction
    // constant R.
    //
    // Adding each 64-bit lane to itself shifts both lanes; what that loses is
    // bit 63 (which must become bit 64) and bit 127 (which becomes R).  A
    // signed compare with zero turns each lane into all ones where its top
    // bit is set; swapping the lanes puts bit 127's mask on the low lane and
    // bit 63's on the high lane, and the mask vector (R, 1) turns them into
    // the reduction and the carry.  Five instructions, no branch and no
    // table.  (The longer form with two shifts, a byte shift and an OR for
    // the 128-bit shift is about 25% slower over the whole hash.)
    QUORIX_ALWAYS_INLINE static mask doubling_mask(uint64_t reduction) {
        return _mm_set_epi64x(1, static_cast<long long>(reduction));
    }

    QUORIX_ALWAYS_INLINE static vec gf128_double(vec cell, mask m) {
        const vec top_bits = _mm_cmpgt_epi64(zerov(), cell);
        const vec swapped = _mm_shuffle_epi32(top_bits, _MM_SHUFFLE(1, 0, 3, 2));
        return xorv(_mm_add_epi64(cell, cell), _mm_and_si128(swapped, m));
    }
};

}  // namespace
}  // namespace quorix::aesni
