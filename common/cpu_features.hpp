// Run-time checks of the processor features that the vector builds need.
// Header-only and free of vector code itself, so it can be compiled for the
// baseline processor and called before anything else runs.
#pragma once

// x86 only: other processors build the portable implementation alone.
#if defined(__x86_64__)
#include <cpuid.h>

#include <cstdint>

namespace quorix::cpu {
// Internal linkage, so a copy built with vector flags elsewhere can never
// stand in for the baseline one.
namespace {

namespace detail {
struct Leaves {
    unsigned l1_ecx = 0, l7_ebx = 0, l7_ecx = 0;
    uint64_t xcr0 = 0;
};

inline Leaves read() {
    Leaves r;
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d)) r.l1_ecx = c;
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        r.l7_ebx = b;
        r.l7_ecx = c;
    }
    // XGETBV is only legal when the OS has turned on XSAVE (OSXSAVE).
    if (r.l1_ecx & bit_OSXSAVE) {
        uint32_t lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        r.xcr0 = (static_cast<uint64_t>(hi) << 32) | lo;
    }
    return r;
}
}  // namespace detail

// AVX is usable only if the processor has it and the operating system saves
// the XMM and YMM registers across context switches (XCR0 bits 1 and 2).
inline bool has_avx() {
    const detail::Leaves r = detail::read();
    return (r.l1_ecx & bit_AVX) && (r.xcr0 & 0x6) == 0x6;
}

inline bool has_avx2() { return has_avx() && (detail::read().l7_ebx & bit_AVX2); }

// AVX-512 with byte and word instructions: the processor has both, and the
// operating system saves the opmask and all 512-bit registers besides XMM and
// YMM (XCR0 bits 1, 2 and 5 to 7).
inline bool has_avx512bw() {
    const detail::Leaves r = detail::read();
    return has_avx() && (r.l7_ebx & bit_AVX512F) && (r.l7_ebx & bit_AVX512BW) &&
           (r.xcr0 & 0xE6) == 0xE6;
}

inline bool has_aesni() { return detail::read().l1_ecx & bit_AES; }

// AVX-512F is usable only if the processor has it and the operating system
// saves the whole AVX-512 state: XMM and YMM (XCR0 bits 1, 2), the opmask
// registers (5), the upper halves of ZMM0-15 (6) and ZMM16-31 (7).
inline bool has_avx512f() {
    const detail::Leaves r = detail::read();
    return (r.l7_ebx & bit_AVX512F) && (r.xcr0 & 0xe6) == 0xe6;
}

// The AES round instructions on 256- and 512-bit registers.
inline bool has_vaes() { return detail::read().l7_ecx & bit_VAES; }

// Everything the VAES implementation's hash units are built for: VAES on
// 512-bit registers with AVX-512F (which also lets the compiler use AVX2).
inline bool has_vaes_avx512() { return has_avx2() && has_avx512f() && has_vaes(); }

}  // namespace
}  // namespace quorix::cpu
#endif  // __x86_64__
