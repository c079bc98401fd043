// The thin vector layer under vperm: 128-bit vectors as the compiler's
// generic vector types (element-wise XOR, AND, shifts, additions and
// compares come from the compiler on every target), and the one operation
// each instruction set spells its own way, the byte shuffle.
//
// shuffle(table, index) gives, in every byte lane i, table[index[i]] when
// index[i] is below 16, and 0 when index[i] has the form 0x90 + n (n below
// 16).  Every index the round hands it is one of these two kinds, which all
// four instruction sets agree on: SSSE3's PSHUFB zeroes a lane whose index
// has bit 7 set, NEON's TBL and WebAssembly's swizzle one whose index is 16
// or more, and z/Architecture's VPERM, which reads the low five bits of the
// index, takes lanes 16 to 31 from a second operand that is zero here.
//
// Byte order: a cell is held as its two native 64-bit words, low word in
// 64-bit lane 0, so the cell doubling works on native lanes everywhere.  The
// cell's byte k (byte k % 8 of word k / 8, least significant first, which is
// also AES state byte k) then sits in byte lane k on a little-endian
// processor and in byte lane lane_of(k) on a big-endian one (s390x), where a
// word's most significant byte comes first.  The round's fixed byte
// permutations are built through lane_of, so no byte is ever swapped.
//
// Internal to vperm's units, which are built with the instruction-set flags
// of their target (-mssse3, -mfpu=neon, -march=z13 -mzvector, -msimd128);
// everything has internal linkage.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "common/always_inline.hpp"

#if defined(__x86_64__) || defined(__i386__)
#if !defined(__SSSE3__)
#error "vperm's units are built with SSSE3 (-mssse3) on x86"
#endif
#include <tmmintrin.h>
#define QUORIX_VPERM_SSSE3 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#define QUORIX_VPERM_NEON64 1
#elif defined(__arm__)
#if !defined(__ARM_NEON)
#error "vperm's units are built with NEON (-mfpu=neon) on 32-bit Arm"
#endif
#include <arm_neon.h>
#define QUORIX_VPERM_NEON32 1
#elif defined(__s390x__)
#if !defined(__VEC__)
#error "vperm's units are built with the vector facility (-march=z13 -mzvector) on s390x"
#endif
#include <vecintrin.h>
#define QUORIX_VPERM_ZVECTOR 1
#elif defined(__wasm__)
#if !defined(__wasm_simd128__)
#error "vperm's units are built with SIMD128 (-msimd128) on WebAssembly"
#endif
#include <wasm_simd128.h>
#define QUORIX_VPERM_SIMD128 1
#else
#error \
    "vperm is built for x86 with SSSE3, Arm with NEON, s390x with the vector facility and WebAssembly SIMD128 only"
#endif

namespace quorix::vperm {
namespace {

using u8x16 = uint8_t __attribute__((vector_size(16)));
using s8x16 = int8_t __attribute__((vector_size(16)));
using u32x4 = uint32_t __attribute__((vector_size(16)));
using s32x4 = int32_t __attribute__((vector_size(16)));
using u64x2 = uint64_t __attribute__((vector_size(16)));

inline constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
static_assert(kLittleEndian || __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);

// The byte lane that holds cell byte k.
constexpr int lane_of(int k) { return kLittleEndian ? k : (k & 8) | (7 - (k & 7)); }

// The 32-bit lane that holds the upper half of 64-bit lane w.
constexpr int upper_half_of(int w) { return kLittleEndian ? 2 * w + 1 : 2 * w; }

QUORIX_ALWAYS_INLINE u8x16 from_bytes(const std::array<uint8_t, 16> &b) {
    u8x16 v;
    std::memcpy(&v, b.data(), sizeof v);
    return v;
}

QUORIX_ALWAYS_INLINE u8x16 shuffle(u8x16 table, u8x16 index) {
#if defined(QUORIX_VPERM_SSSE3)
    return reinterpret_cast<u8x16>(
        _mm_shuffle_epi8(reinterpret_cast<__m128i>(table), reinterpret_cast<__m128i>(index)));
#elif defined(QUORIX_VPERM_NEON64)
    return reinterpret_cast<u8x16>(
        vqtbl1q_u8(reinterpret_cast<uint8x16_t>(table), reinterpret_cast<uint8x16_t>(index)));
#elif defined(QUORIX_VPERM_NEON32)
    // ARMv7 looks up eight lanes at a time in a table of two doublewords.
    const uint8x16_t t = reinterpret_cast<uint8x16_t>(table);
    const uint8x16_t i = reinterpret_cast<uint8x16_t>(index);
    const uint8x8x2_t halves = {{vget_low_u8(t), vget_high_u8(t)}};
    return reinterpret_cast<u8x16>(
        vcombine_u8(vtbl2_u8(halves, vget_low_u8(i)), vtbl2_u8(halves, vget_high_u8(i))));
#elif defined(QUORIX_VPERM_ZVECTOR)
    using zv = __vector unsigned char;
    return reinterpret_cast<u8x16>(vec_perm(
        reinterpret_cast<zv>(table), reinterpret_cast<zv>(u8x16{}), reinterpret_cast<zv>(index)));
#elif defined(QUORIX_VPERM_SIMD128)
    return reinterpret_cast<u8x16>(
        wasm_i8x16_swizzle(reinterpret_cast<v128_t>(table), reinterpret_cast<v128_t>(index)));
#endif
}

}  // namespace
}  // namespace quorix::vperm
