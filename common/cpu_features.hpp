// Run-time checks of the processor features that the vector builds need.
// Header-only and free of vector code itself, so it can be compiled for the
// baseline processor and called before anything else runs.
//
// The environment variable QUORIX768_CPU_DISABLE masks features that the
// processor has: a comma-separated list of the names below ("aes", and on
// x86-64 also "avx", "avx2", "avx512f", "avx512bw", "vaes").  A masked
// feature reads as missing everywhere: the programs built for it refuse to
// start and the library chooses something else.  It exists to test those
// paths on processors (and emulators) that cannot switch a feature off.
#pragma once

#if defined(__x86_64__) || defined(__aarch64__)
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quorix::cpu {
// Internal linkage, so a copy built with vector flags elsewhere can never
// stand in for the baseline one.
namespace {

// Whether QUORIX768_CPU_DISABLE names `feature`.
inline bool masked(const char *feature) {
    const char *list = std::getenv("QUORIX768_CPU_DISABLE");
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(feature);
    for (const char *p = list;;) {
        const char *comma = std::strchr(p, ',');
        const std::size_t n =
            comma != nullptr ? static_cast<std::size_t>(comma - p) : std::strlen(p);
        if (n == length && std::strncmp(p, feature, length) == 0) return true;
        if (comma == nullptr) return false;
        p = comma + 1;
    }
}

}  // namespace
}  // namespace quorix::cpu
#endif

#if defined(__x86_64__)
#include <cpuid.h>

namespace quorix::cpu {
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
    return (r.l1_ecx & bit_AVX) && (r.xcr0 & 0x6) == 0x6 && !masked("avx");
}

inline bool has_avx2() {
    return has_avx() && (detail::read().l7_ebx & bit_AVX2) && !masked("avx2");
}

// AVX-512 with byte and word instructions: the processor has both, and the
// operating system saves the opmask and all 512-bit registers besides XMM and
// YMM (XCR0 bits 1, 2 and 5 to 7).
inline bool has_avx512bw() {
    const detail::Leaves r = detail::read();
    return has_avx() && (r.l7_ebx & bit_AVX512F) && (r.l7_ebx & bit_AVX512BW) &&
           (r.xcr0 & 0xE6) == 0xE6 && !masked("avx512f") && !masked("avx512bw");
}

inline bool has_aesni() { return (detail::read().l1_ecx & bit_AES) && !masked("aes"); }

// AVX-512F is usable only if the processor has it and the operating system
// saves the whole AVX-512 state: XMM and YMM (XCR0 bits 1, 2), the opmask
// registers (5), the upper halves of ZMM0-15 (6) and ZMM16-31 (7).
inline bool has_avx512f() {
    const detail::Leaves r = detail::read();
    return (r.l7_ebx & bit_AVX512F) && (r.xcr0 & 0xe6) == 0xe6 && !masked("avx512f");
}

// The AES round instructions on 256- and 512-bit registers.
inline bool has_vaes() { return (detail::read().l7_ecx & bit_VAES) && !masked("vaes"); }

// Everything the VAES implementation's hash units are built for: VAES on
// 512-bit registers with AVX-512F (which also lets the compiler use AVX2).
inline bool has_vaes_avx512() { return has_avx2() && has_avx512f() && has_vaes(); }

}  // namespace
}  // namespace quorix::cpu
#endif  // __x86_64__

#if defined(__aarch64__)
#if defined(__linux__)
#include <sys/auxv.h>
#ifndef HWCAP_AES
#define HWCAP_AES (1 << 3)
#endif
#endif

namespace quorix::cpu {
namespace {

// The AES instructions of the ARMv8 Cryptography Extensions (AESE, AESMC).
// A build whose compiler targets them unconditionally runs only where they
// are; otherwise Linux reports them in the hardware capabilities.  Elsewhere
// the answer is no.
inline bool has_aes() {
#if defined(__ARM_FEATURE_AES) || defined(__ARM_FEATURE_CRYPTO)
    const bool present = true;
#elif defined(__linux__)
    const bool present = (getauxval(AT_HWCAP) & HWCAP_AES) != 0;
#else
    const bool present = false;
#endif
    return present && !masked("aes");
}

}  // namespace
}  // namespace quorix::cpu
#endif  // __aarch64__
