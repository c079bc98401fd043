// Cell arithmetic of the POWER8 implementation: one 128-bit cell per vector
// register, in the cell's own order (low word in doubleword element 0, cell
// byte k in byte element k of a little-endian processor), so that the
// doubling, the XOR of message words and the low-word constants are plain
// doubleword arithmetic.  The AES round instruction reads its register the
// other way round (AES state byte 0 in the most significant byte), so the
// round reverses the cell's 16 bytes with one permute on the way in and one
// on the way out; the round key is a constant and is reversed once, at
// compile time.  Keeping the cells reversed throughout instead would save
// the two permutes, but a shift by one bit across a reversed register is a
// per-byte shift with the carries moved to the neighbouring bytes: the
// column doubling would cost the same five instructions, while the diagonal
// one, whose reduction constant spans three bytes that also take carries,
// would need about eight.  That is 36 instructions more in a round's 12
// diagonal doublings against the 32 permutes saved, and the message words
// and the constants would have to be reversed too.  The round
// and the mode on top of it are the shared ones of common/vector_cells.hpp.
//
// Only POWER8 (ISA 2.07) instructions: the byte-reversing instructions and
// loads of POWER9 (xxbrq, lxvb16x) would run on qemu's default model, a
// POWER9, and fail only on a real POWER8.  The reversal is therefore a
// vperm with a constant control vector.
//
// Internal to the POWER8 unit (built with -mcpu=power8) and its unit test
// (whose probe unit is built the same way).  Everything has internal
// linkage so that no code built for the extension can be shared with, or
// picked by the linker for, units built for the baseline processor.
#pragma once

#include <altivec.h>

#include <cstdint>

#include "common/always_inline.hpp"
#include "common/ct_checks.hpp"
#include "quorix/crypt_hash.h"

#if !defined(__CRYPTO__) || !defined(__POWER8_VECTOR__)
#error "the POWER8 units must be built with the vector crypto facility (-mcpu=power8 -mcrypto)"
#endif
#if defined(_ARCH_PWR9)
#error "the POWER8 units must not assume a later processor (-mcpu=power8)"
#endif
// Message bytes go into byte elements, and byte element k is byte k of the
// cell's little-endian words only on a little-endian processor.
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the POWER8 units assume a little-endian processor"
#endif

namespace quorix::power8 {
namespace {

struct Ops {
    using vec = __vector unsigned char;
    using words = __vector unsigned long long;
    using mask = words;

    // Cells in memory are two little-endian 64-bit words, low word first:
    // on this processor the same 16 bytes in order.
    QUORIX_ALWAYS_INLINE static vec load_cell(const cell128 *c) {
        return load_bytes(reinterpret_cast<const uint8_t *>(c));
    }
    QUORIX_ALWAYS_INLINE static void store_cell(cell128 *c, vec v) {
        store_bytes(reinterpret_cast<uint8_t *>(c), v);
    }
    // Sixteen message bytes: byte k into byte element k.
    QUORIX_ALWAYS_INLINE static vec load_bytes(const uint8_t *p) { return vec_xl(0, p); }
    QUORIX_ALWAYS_INLINE static void store_bytes(uint8_t *p, vec v) { vec_xst(v, 0, p); }
    QUORIX_ALWAYS_INLINE static vec zerov() { return vec_splats(static_cast<unsigned char>(0)); }
    QUORIX_ALWAYS_INLINE static vec xorv(vec a, vec b) { return vec_xor(a, b); }

    // A cell whose low word is `low` and whose high word is zero: round keys,
    // round constants and the bit length all enter the state this way.
    QUORIX_ALWAYS_INLINE static vec low_lane(uint64_t low) {
        return reinterpret_cast<vec>(words{low, 0});
    }

    // The 16 bytes in the opposite order: a cell in the instruction's order
    // and back.
    QUORIX_ALWAYS_INLINE static vec reversed(vec v) {
        const vec order = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        return vec_perm(v, v, order);
    }

    // One full AES encryption round (SubBytes, ShiftRows, MixColumns, then
    // XOR with the key), exactly the table-driven round of the portable code:
    // vcipher on the reversed cell and key.
    QUORIX_ALWAYS_INLINE static vec aes_round(vec cell, vec key) {
        const vec round = reversed(vec_cipher_be(reversed(cell), reversed(key)));
        return QUORIX_AES_ROUND_TAINT(round, cell, key);
    }

    // Multiplication by alpha shifts the 128-bit cell left by one and folds
    // the bit shifted out at the top (bit 127) back in as the reduction
    // constant R.  Adding each doubleword to itself shifts both; what that
    // loses is bit 63 (which must become bit 64) and bit 127 (which becomes
    // R).  An arithmetic shift right by 63 turns each doubleword into all
    // ones where its top bit is set; swapping the doublewords puts bit 127's
    // mask on the low one and bit 63's on the high one, and the mask vector
    // (R, 1) turns them into the reduction and the carry.  Five
    // instructions, no branch and no table.
    QUORIX_ALWAYS_INLINE static mask doubling_mask(uint64_t reduction) {
        return words{reduction, 1};
    }

    QUORIX_ALWAYS_INLINE static vec gf128_double(vec cell, mask m) {
        const words x = reinterpret_cast<words>(cell);
        const words top_bits = reinterpret_cast<words>(
            vec_sra(reinterpret_cast<__vector signed long long>(x), vec_splats(63ull)));
        const words swapped = vec_sld(top_bits, top_bits, 8);
        return reinterpret_cast<vec>(vec_xor(vec_add(x, x), vec_and(swapped, m)));
    }
};

}  // namespace
}  // namespace quorix::power8
