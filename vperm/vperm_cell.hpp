// Cell arithmetic of the vector-permute implementation: one 128-bit cell per
// vector register, as two native 64-bit words (vperm_vector.hpp), and the AES
// round computed with byte shuffles only: the fixed byte permutations of
// ShiftRows and MixColumns, and the S-box out of nibble tables held in
// registers (vperm_sbox.hpp).  No byte of a cell ever becomes an address or
// a branch.  The round and the mode on top of it are the shared ones of
// common/vector_cells.hpp.
//
// Internal to vperm's units (built with their target's vector flags) and
// its probe; everything has internal linkage.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/always_inline.hpp"
#include "common/byte_order.hpp"
#include "common/cpu_features.hpp"
#include "common/ct_checks.hpp"
#include "quorix/crypt_hash.h"
#include "vperm_sbox.hpp"
#include "vperm_vector.hpp"

namespace quorix::vperm {
namespace {

// What the hash units need from the processor, in the terms of the target.
#if defined(QUORIX_VPERM_SSSE3)
inline constexpr uint32_t kNeeds = cpu::kSsse3;
#elif defined(QUORIX_VPERM_NEON64) || defined(QUORIX_VPERM_NEON32)
inline constexpr uint32_t kNeeds = cpu::kNeon;
#elif defined(QUORIX_VPERM_ZVECTOR)
inline constexpr uint32_t kNeeds = cpu::kS390Vector;
#elif defined(QUORIX_VPERM_SIMD128)
inline constexpr uint32_t kNeeds = cpu::kSimd128;
#endif

// A fixed byte permutation of a cell as shuffle indices: cell byte k takes
// cell byte source(k), each where the processor holds it.
template <class F>
constexpr Bytes16 lane_permutation(F source) {
    Bytes16 p{};
    for (int k = 0; k < 16; ++k) p[lane_of(k)] = static_cast<uint8_t>(lane_of(source(k)));
    return p;
}

// ShiftRows: row r of column c (cell byte 4c + r) takes row r of column c + r.
inline constexpr Bytes16 kShiftRows =
    lane_permutation([](int k) { return (k + 4 * (k % 4)) % 16; });
// Row r of every column takes row r + n of the same column.
template <int n>
inline constexpr Bytes16 kRowsUp = lane_permutation([](int k) { return (k & ~3) | ((k + n) & 3); });

QUORIX_ALWAYS_INLINE u8x16 as_bytes(u64x2 v) { return reinterpret_cast<u8x16>(v); }

// Multiplication by x in GF(2^8) of every byte: a byte whose top bit is set
// (a negative signed byte) adds the reduction 0x1b.
QUORIX_ALWAYS_INLINE u8x16 gf256_double(u8x16 w) {
    return (w + w) ^ (reinterpret_cast<u8x16>(reinterpret_cast<s8x16>(w) < 0) & 0x1b);
}

// The S-box's lookups: a shuffle of the table held in a register.
struct ShuffleLookup {
    QUORIX_ALWAYS_INLINE u8x16 operator()(const Bytes16 &table, u8x16 index) const {
        return shuffle(from_bytes(table), index);
    }
};

// One full AES encryption round (ShiftRows, SubBytes, MixColumns, then XOR
// with the key) on the bytes of a cell, exactly the table-driven round of
// the portable code, with the S-box's tables looked up by `lookup`.
// SubBytes works on each byte where it is, so ShiftRows goes first.
// MixColumns, row r of a column out of the S-box outputs s:
//   2 s_r + 3 s_r+1 + s_r+2 + s_r+3 = 2 w_r + s_r+1 + w_r+2,  w_r = s_r + s_r+1,
// two shuffles and one byte doubling.  MixColumns keeps a constant in every
// byte as it is (2 + 3 + 1 + 1 = 1), so the S-box's constant joins the
// round key, where the compiler folds the two.
template <class Lookup>
QUORIX_ALWAYS_INLINE u8x16 aes_round_bytes(u8x16 cell, u8x16 key, Lookup lookup) {
    const u8x16 s = sub_bytes_less_constant(shuffle(cell, from_bytes(kShiftRows)), lookup);
    QUORIX_INJECTED_LEAK(s[0]);
    const u8x16 s1 = shuffle(s, from_bytes(kRowsUp<1>));
    const u8x16 w = s ^ s1;
    return gf256_double(w) ^ s1 ^ shuffle(w, from_bytes(kRowsUp<2>)) ^ (key ^ kSboxConstant);
}

struct Ops {
    using vec = u64x2;
    using mask = u64x2;

    // Cells in memory are two native 64-bit words, low word first.
    QUORIX_ALWAYS_INLINE static vec load_cell(const cell128 *c) {
        vec v;
        std::memcpy(&v, c, sizeof v);
        return v;
    }
    QUORIX_ALWAYS_INLINE static void store_cell(cell128 *c, vec v) { std::memcpy(c, &v, sizeof v); }
    // Sixteen message bytes: the cell whose words they encode little-endian.
    QUORIX_ALWAYS_INLINE static vec load_bytes(const uint8_t *p) {
        if constexpr (kLittleEndian) {
            vec v;
            std::memcpy(&v, p, sizeof v);
            return v;
        } else {
            return vec{load_le64(p), load_le64(p + 8)};
        }
    }
    QUORIX_ALWAYS_INLINE static void store_bytes(uint8_t *p, vec v) {
        if constexpr (kLittleEndian) {
            std::memcpy(p, &v, sizeof v);
        } else {
            store_le64(p, v[0]);
            store_le64(p + 8, v[1]);
        }
    }
    QUORIX_ALWAYS_INLINE static vec zerov() { return vec{}; }
    QUORIX_ALWAYS_INLINE static vec xorv(vec a, vec b) { return a ^ b; }

    // A cell whose low word is `low` and whose high word is zero: round keys,
    // round constants and the bit length all enter the state this way.
    QUORIX_ALWAYS_INLINE static vec low_lane(uint64_t low) { return vec{low, 0}; }

    // One full AES encryption round, the S-box's tables in registers.
    QUORIX_ALWAYS_INLINE static vec aes_round(vec cell, vec key) {
        return reinterpret_cast<vec>(
            aes_round_bytes(as_bytes(cell), as_bytes(key), ShuffleLookup{}));
    }

    // Multiplication by alpha shifts the 128-bit cell left by one and folds
    // the bit shifted out at the top (bit 127) back in as the reduction
    // constant R.  Adding each 64-bit lane to itself shifts both lanes; what
    // that loses is bit 63 (which must become bit 64) and bit 127 (which
    // becomes R).  An arithmetic shift of each 32-bit lane by 31 makes the
    // upper half of a 64-bit lane all ones where its top bit is set; taking
    // the other lane's upper half into both halves of each lane puts bit
    // 127's mask on the low lane and bit 63's on the high lane, and the mask
    // vector (R, 1) turns them into the reduction and the carry.  Every
    // target has these as single instructions (a 64-bit arithmetic shift
    // SSSE3 has not).
    QUORIX_ALWAYS_INLINE static mask doubling_mask(uint64_t reduction) {
        return mask{reduction, 1};
    }

    QUORIX_ALWAYS_INLINE static vec gf128_double(vec cell, mask m) {
        const s32x4 top = reinterpret_cast<s32x4>(cell) >> 31;
        const s32x4 swapped = __builtin_shufflevector(top, top, upper_half_of(1), upper_half_of(1),
                                                      upper_half_of(0), upper_half_of(0));
        return (cell + cell) ^ (reinterpret_cast<vec>(swapped) & m);
    }
};

}  // namespace
}  // namespace quorix::vperm
