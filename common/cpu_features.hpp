// What the processor and the operating system offer, read once per process
// into one set of feature bits that every check reads.
//
// Header-only and free of vector code itself, so it can be compiled for the
// baseline processor and called before anything else runs (the programs'
// start-up check runs it as a constructor).  Hash units built with vector
// flags include it for the feature bits only and never call the reading
// code, which has internal linkage, so such a copy can never stand in for the
// baseline one.  The cached bits are one
// process-wide atomic word; racing first readers store the same value.
//
// The environment variable QUORIX768_CPU_DISABLE hides features, for testing
// the fallbacks on a processor (or an emulator) that has them all: a list of
// "aes", "avx", "avx2", "avx512", "vaes", "ssse3", "neon", "vx", "simd128"
// separated by commas.  It can only take features away, never claim one the
// processor lacks.  Each name also hides what builds on it, as a processor
// without the feature would lack those too: "aes" hides VAES (every AES
// form, 128 bits wide or more), "avx" hides AVX2 and AVX-512, "avx2" hides
// AVX-512, "ssse3" hides AES-NI and AVX (every x86 processor with either has
// SSSE3), "neon" hides the ARMv8 AES instructions (which work on NEON
// registers).  "aes" names the AES instructions of every processor (AES-NI,
// ARMv8's, POWER's vector crypto).
//
// The variable is read by the library's one rule for its environment
// (common/environment.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#elif (defined(__aarch64__) || defined(__arm__) || defined(__s390x__) || defined(__powerpc64__)) && \
    defined(__linux__)
#include <sys/auxv.h>
#endif

#include "common/environment.hpp"

namespace quorix::cpu {

// One bit per feature that some implementation's hash units need.  Each bit
// already includes the operating system's part (a register file it saves)
// and the features it builds on: kAvx2 implies kAvx, kAvx512 implies kAvx2.
enum Feature : uint32_t {
    kAesni = 1u << 0,   // x86 AES round instructions on 128-bit registers
    kAvx = 1u << 1,     // AVX, with the YMM registers saved by the OS
    kAvx2 = 1u << 2,    // AVX2
    kAvx512 = 1u << 3,  // AVX-512F and BW, with the opmask and ZMM registers saved
    kVaes =
        1u << 4,  // x86 AES round instructions on 256-bit (and, with kAvx512, 512-bit) registers
    kArmAes = 1u << 5,      // the ARMv8 Cryptography Extensions' AES instructions
    kSsse3 = 1u << 6,       // x86 SSSE3 (the byte shuffle PSHUFB)
    kNeon = 1u << 7,        // Arm NEON (Advanced SIMD): always there on AArch64
    kS390Vector = 1u << 8,  // the z/Architecture vector facility (z13 and later)
    kSimd128 = 1u << 9,     // WebAssembly SIMD128
    kPowerCrypto = 1u << 10,  // POWER's vector crypto facility (vcipher, POWER8 and later)
};

struct FeatureName {
    uint32_t bit;
    const char *name;         // for QUORIX768_CPU_DISABLE
    const char *description;  // for "this processor lacks ..."
};

inline constexpr FeatureName kFeatureNames[] = {
    {kAesni, "aes", "AES-NI"},
    {kAvx, "avx", "AVX (enabled by the operating system)"},
    {kAvx2, "avx2", "AVX2"},
    {kAvx512, "avx512", "AVX-512F and AVX-512BW (enabled by the operating system)"},
    {kVaes, "vaes", "VAES"},
    {kArmAes, "aes", "the AES instructions (ARMv8 Cryptography Extensions)"},
    {kSsse3, "ssse3", "SSSE3"},
    {kNeon, "neon", "NEON"},
    {kS390Vector, "vx", "the vector facility (z13)"},
    {kSimd128, "simd128", "WebAssembly SIMD128"},
    {kPowerCrypto, "aes", "the vector crypto facility (POWER8 AES instructions)"},
};

// Bit 31 marks the word as read.
inline constexpr uint32_t kKnown = 1u << 31;
inline std::atomic<uint32_t> g_features{0};

namespace {

// Calls f(name, length, bits) for each comma-separated name of a
// QUORIX768_CPU_DISABLE list, with the features it names itself (0 for a
// name this build does not know).
template <class F>
inline void for_each_disabled_name(const char *list, F &&f) {
    while (list != nullptr && *list != '\0') {
        const char *comma = std::strchr(list, ',');
        const std::size_t length =
            comma == nullptr ? std::strlen(list) : static_cast<std::size_t>(comma - list);
        uint32_t bits = 0;
        for (const FeatureName &n : kFeatureNames)
            if (std::strlen(n.name) == length && std::strncmp(n.name, list, length) == 0)
                bits |= n.bit;
        f(list, length, bits);
        list = comma == nullptr ? nullptr : comma + 1;
    }
}

// x86 in 64- and 32-bit mode alike: the compiler's CPUID intrinsics keep
// the registers that 32-bit position-independent code reserves.
#if defined(__x86_64__) || defined(__i386__)
inline uint32_t read_processor() {
    unsigned a, b, c, d;
    unsigned l1_ecx = 0, l7_ebx = 0, l7_ecx = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) l1_ecx = c;
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        l7_ebx = b;
        l7_ecx = c;
    }
    // XGETBV is only legal when the OS has turned on XSAVE (OSXSAVE).
    uint64_t xcr0 = 0;
    if (l1_ecx & bit_OSXSAVE) {
        uint32_t lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        xcr0 = (static_cast<uint64_t>(hi) << 32) | lo;
    }
    // The OS saves XMM and YMM (XCR0 bits 1, 2); for AVX-512 also the
    // opmask registers (5) and the upper halves of ZMM0-15 (6) and ZMM16-31 (7).
    const bool os_ymm = (xcr0 & 0x6) == 0x6;
    const bool os_zmm = (xcr0 & 0xE6) == 0xE6;
    uint32_t f = 0;
    if (l1_ecx & bit_AES) f |= kAesni;
    if ((l1_ecx & bit_AVX) && os_ymm) f |= kAvx;
    if ((f & kAvx) && (l7_ebx & bit_AVX2)) f |= kAvx2;
    if ((f & kAvx2) && (l7_ebx & bit_AVX512F) && (l7_ebx & bit_AVX512BW) && os_zmm) f |= kAvx512;
    if (l7_ecx & bit_VAES) f |= kVaes;
    if (l1_ecx & bit_SSSE3) f |= kSsse3;
    return f;
}
#elif defined(__aarch64__)
inline uint32_t read_processor() {
#if defined(__ARM_FEATURE_AES) || defined(__ARM_FEATURE_CRYPTO)
    return kNeon | kArmAes;  // the compiler already assumes the extension everywhere
#elif defined(__linux__)
    return kNeon | ((getauxval(AT_HWCAP) & HWCAP_AES) ? uint32_t{kArmAes} : uint32_t{0});
#else
    return kNeon;
#endif
}
#elif defined(__powerpc64__) && defined(__linux__)
// Read from the kernel even where the compiler assumes the facility (as
// Debian's ppc64le compiler does): only the units built for it use it.
inline uint32_t read_processor() {
    return (getauxval(AT_HWCAP2) & PPC_FEATURE2_HAS_VEC_CRYPTO) ? uint32_t{kPowerCrypto}
                                                                : uint32_t{0};
}
#elif defined(__arm__) && defined(__linux__)
inline uint32_t read_processor() {
    return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) ? uint32_t{kNeon} : uint32_t{0};
}
#elif defined(__s390x__) && defined(__linux__)
inline uint32_t read_processor() {
    return (getauxval(AT_HWCAP) & HWCAP_S390_VX) ? uint32_t{kS390Vector} : uint32_t{0};
}
#elif defined(__wasm__)
// A WebAssembly engine has no feature to ask for: a module that holds SIMD128
// code does not even load where the engine lacks it (the npm package loads
// the module without it there), so wherever this runs, SIMD128 code may.
inline uint32_t read_processor() { return kSimd128; }
#else
inline uint32_t read_processor() { return 0; }
#endif

// The features named in QUORIX768_CPU_DISABLE, and every feature that
// builds on one of them.
inline uint32_t disabled_by_environment() {
    uint32_t off = 0;
    for_each_disabled_name(environment::read_setting("QUORIX768_CPU_DISABLE").taken(),
                           [&](const char *, std::size_t, uint32_t bits) { off |= bits; });
    if (off & kSsse3) off |= kAesni | kAvx;
    if (off & kNeon) off |= kArmAes;
    if (off & kAesni) off |= kVaes;
    if (off & kAvx) off |= kAvx2;
    if (off & kAvx2) off |= kAvx512;
    return off;
}

// The feature bits of this process, read on first use.
inline uint32_t features() {
    uint32_t f = g_features.load(std::memory_order_relaxed);
    if (!(f & kKnown)) {
        f = (read_processor() & ~disabled_by_environment()) | kKnown;
        g_features.store(f, std::memory_order_relaxed);
    }
    return f & ~kKnown;
}

inline bool has(uint32_t needs) { return (features() & needs) == needs; }

// The first of `needs` that this process lacks, described for a message, or
// nullptr when it has them all.
inline const char *first_missing(uint32_t needs) {
    const uint32_t missing = needs & ~features();
    for (const FeatureName &f : kFeatureNames)
        if (missing & f.bit) return f.description;
    return nullptr;
}

}  // namespace
}  // namespace quorix::cpu
