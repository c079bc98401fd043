// What each name of QUORIX768_CPU_DISABLE hides from the processor features
// every check reads (the library's choice, the programs' start-up check, the
// KAT generator's own lanes): the name's feature and every feature that
// builds on it, as the README's table says, and nothing else.  The features
// are read once per process, so ctest runs this binary once per row of the
// table (tests/CMakeLists.txt), with the names in QUORIX768_CPU_DISABLE and
// the features they must hide in QUORIX_TEST_HIDDEN.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/cpu_features.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

namespace cpu = quorix::cpu;

struct Feature {
    const char *name;  // as QUORIX_TEST_HIDDEN lists it
    uint32_t bit;
    int processor;  // what the processor has, by a reading of its own: 1, 0, or -1 unknown
};

#if defined(__x86_64__) || defined(__i386__)
// The compiler's reading of CPUID (clang 14 cannot ask for VAES: CPUID
// itself is asked), which checks the operating system's register state as
// the library does.
int processor_has_vaes() {
#if defined(__clang__)
    unsigned a, b, c, d;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (c & bit_VAES) != 0;
#else
    return __builtin_cpu_supports("vaes") != 0;
#endif
}
#endif

std::vector<Feature> features() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return {{"aes", cpu::kAesni, __builtin_cpu_supports("aes") != 0},
            {"avx", cpu::kAvx, __builtin_cpu_supports("avx") != 0},
            {"avx2", cpu::kAvx2, __builtin_cpu_supports("avx2") != 0},
            {"avx512", cpu::kAvx512,
             __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0},
            {"vaes", cpu::kVaes, processor_has_vaes()},
            {"armaes", cpu::kArmAes, 0},
            {"powercrypto", cpu::kPowerCrypto, 0},
            {"ssse3", cpu::kSsse3, __builtin_cpu_supports("ssse3") != 0},
            {"neon", cpu::kNeon, 0},
            {"vx", cpu::kS390Vector, 0},
            {"simd128", cpu::kSimd128, 0}};
#else
    // Where the processor is not x86, only what every such processor has is
    // known here: NEON on AArch64, SIMD128 wherever WebAssembly runs; on
    // POWER, glibc's copy of the kernel's hardware capabilities, read by the
    // compiler's own code, tells the vector crypto facility.
#if defined(__aarch64__)
    const int neon = 1;
#elif defined(__arm__)
    const int neon = -1;
#else
    const int neon = 0;
#endif
#if defined(__s390x__)
    const int vx = -1;
#else
    const int vx = 0;
#endif
#if defined(__wasm__)
    const int simd128 = 1;
#else
    const int simd128 = 0;
#endif
#if defined(__powerpc64__) && defined(__linux__)
    const int powercrypto = __builtin_cpu_supports("vcrypto") != 0;
#elif defined(__powerpc64__)
    const int powercrypto = -1;
#else
    const int powercrypto = 0;
#endif
    return {{"aes", cpu::kAesni, 0},      {"avx", cpu::kAvx, 0},
            {"avx2", cpu::kAvx2, 0},      {"avx512", cpu::kAvx512, 0},
            {"vaes", cpu::kVaes, 0},      {"armaes", cpu::kArmAes, -1},
            {"ssse3", cpu::kSsse3, 0},    {"neon", cpu::kNeon, neon},
            {"vx", cpu::kS390Vector, vx}, {"simd128", cpu::kSimd128, simd128},
            {"powercrypto", cpu::kPowerCrypto, powercrypto}};
#endif
}

TEST(CpuMask, EachNameHidesWhatBuildsOnIt) {
    const char *mask = std::getenv("QUORIX768_CPU_DISABLE");
    const char *hidden = std::getenv("QUORIX_TEST_HIDDEN");
    ASSERT_NE(mask, nullptr) << "run by ctest with QUORIX768_CPU_DISABLE set";
    ASSERT_NE(hidden, nullptr) << "run by ctest with QUORIX_TEST_HIDDEN set";
    const std::string list = std::string(",") + hidden + ",";
    for (const Feature &f : features()) {
        const bool must_hide = list.find(std::string(",") + f.name + ",") != std::string::npos;
        if (must_hide) {
            EXPECT_FALSE(cpu::has(f.bit))
                << "QUORIX768_CPU_DISABLE=" << mask << " leaves " << f.name;
        } else if (f.processor >= 0) {
            EXPECT_EQ(cpu::has(f.bit), f.processor == 1)
                << "QUORIX768_CPU_DISABLE=" << mask << " and " << f.name;
        }
    }
}

}  // namespace
