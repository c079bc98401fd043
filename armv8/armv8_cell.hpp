// Cell arithmetic of the ARMv8 implementation: one 128-bit cell per NEON
// register, in the cell's own order (low word in 64-bit lane 0, cell byte k in
// byte lane k on a little-endian processor), which is also the AES state
// order of the AES instructions, so no byte is ever swapped.  The round and
// the mode on top of it are the shared ones of common/vector_cells.hpp.
//
// Internal to the ARMv8 unit (built with the Cryptography Extensions) and
// its unit test (whose probe unit is built the same way).  Everything has
// internal linkage so that no code built for the extension can be shared
// with, or picked by the linker for, units built for the baseline processor.
#pragma once

#include <arm_neon.h>

#include <cstdint>

#include "common/always_inline.hpp"
#include "quorix/crypt_hash.h"

#if !defined(__ARM_FEATURE_AES) && !defined(__ARM_FEATURE_CRYPTO)
#error "the ARMv8 units must be built with the AES instructions (-march=armv8-a+crypto)"
#endif
// Message bytes go into byte lanes, and byte lane k is byte k of the cell's
// little-endian words only on a little-endian processor.
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the ARMv8 units assume a little-endian processor"
#endif

namespace quorix::armv8 {
namespace {

struct Ops {
    using vec = uint8x16_t;
    using mask = uint64x2_t;

    // Cells in memory are two native 64-bit words, low word first.
    QUORIX_ALWAYS_INLINE static vec load_cell(const cell128 *c) {
        return vreinterpretq_u8_u64(vld1q_u64(&c->low));
    }
    QUORIX_ALWAYS_INLINE static void store_cell(cell128 *c, vec v) {
        vst1q_u64(&c->low, vreinterpretq_u64_u8(v));
    }
    // Sixteen message bytes: byte k into byte lane k.
    QUORIX_ALWAYS_INLINE static vec load_bytes(const uint8_t *p) { return vld1q_u8(p); }
    QUORIX_ALWAYS_INLINE static void store_bytes(uint8_t *p, vec v) { vst1q_u8(p, v); }
    QUORIX_ALWAYS_INLINE static vec zerov() { return vdupq_n_u8(0); }
    QUORIX_ALWAYS_INLINE static vec xorv(vec a, vec b) { return veorq_u8(a, b); }

    // A cell whose low word is `low` and whose high word is zero: round keys,
    // round constants and the bit length all enter the state this way.
    QUORIX_ALWAYS_INLINE static vec low_lane(uint64_t low) {
        return vreinterpretq_u8_u64(vcombine_u64(vcreate_u64(low), vcreate_u64(0)));
    }

    // One full AES encryption round (ShiftRows, SubBytes, MixColumns, then
    // XOR with the key), exactly the table-driven round of the portable code.
    // AESE adds its key before ShiftRows and SubBytes, so it gets a zero key
    // and the round key is added after AESMC; the two stay adjacent, so cores
    // that fuse AESE with AESMC run the pair as one operation.
    QUORIX_ALWAYS_INLINE static vec aes_round(vec cell, vec key) {
        return xorv(vaesmcq_u8(vaeseq_u8(cell, zerov())), key);
    }

    // Multiplication by alpha shifts the 128-bit cell left by one and folds
    // the bit shifted out at the top (bit 127) back in as the reduction
    // constant R.  Shifting each 64-bit lane left loses bit 63 (which must
    // become bit 64) and bit 127 (which becomes R).  An arithmetic shift right
    // by 63 turns each lane into all ones where its top bit is set; swapping
    // the lanes puts bit 127's mask on the low lane and bit 63's on the high
    // lane, and the mask vector (R, 1) turns them into the reduction and the
    // carry.  Five instructions, no branch and no table.
    QUORIX_ALWAYS_INLINE static mask doubling_mask(uint64_t reduction) {
        return vcombine_u64(vcreate_u64(reduction), vcreate_u64(1));
    }

    QUORIX_ALWAYS_INLINE static vec gf128_double(vec cell, mask m) {
        const uint64x2_t x = vreinterpretq_u64_u8(cell);
        const uint64x2_t top_bits =
            vreinterpretq_u64_s64(vshrq_n_s64(vreinterpretq_s64_u64(x), 63));
        const uint64x2_t swapped = vextq_u64(top_bits, top_bits, 1);
        return vreinterpretq_u8_u64(veorq_u64(vshlq_n_u64(x, 1), vandq_u64(swapped, m)));
    }
};

}  // namespace
}  // namespace quorix::armv8
