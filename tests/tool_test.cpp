// The benchmark's round loop: every count of rounds ends, the largest
// (2^32 - 1, what "-1" parses to) included.  The processor features that
// the programs' start-up check and the library read, against the compiler's
// own reading, on x86 in either width.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/cpu_features.hpp"
#include "tools/bench_rounds.hpp"

namespace {

using quorix::tools::for_each_round;

TEST(BenchRounds, EveryCountEnds) {
    constexpr uint32_t kMax = UINT32_MAX;
    const struct {
        uint32_t first, last;
        std::vector<uint32_t> rounds;
    } cases[] = {
        {1, 0, {}},
        {1, 1, {1}},
        {1, 3, {1, 2, 3}},
        // The last rounds of a count of 2^32 - 1: a 32-bit counter would go on
        // with round 0.
        {kMax - 2, kMax, {kMax - 2, kMax - 1, kMax}},
        {kMax, kMax, {kMax}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "rounds " << c.first << " to " << c.last);
        std::vector<uint32_t> seen;
        for_each_round(c.first, c.last, [&](uint32_t round) {
            seen.push_back(round);
            if (seen.size() > c.rounds.size()) throw std::runtime_error("the loop does not end");
        });
        EXPECT_EQ(seen, c.rounds);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// libgcc's and compiler-rt's CPUID reading checks the operating system's
// register state as ours does, so each of our bits must match theirs.
TEST(ProcessorFeatures, AgreeWithTheCompilersReading) {
    if (std::getenv("QUORIX768_CPU_DISABLE") != nullptr) GTEST_SKIP() << "features masked";
    namespace cpu = quorix::cpu;
    __builtin_cpu_init();
    const struct {
        uint32_t bit;
        bool expected;
    } cases[] = {
        {cpu::kAesni, __builtin_cpu_supports("aes") != 0},
        {cpu::kAvx, __builtin_cpu_supports("avx") != 0},
        {cpu::kAvx2, __builtin_cpu_supports("avx2") != 0},
        {cpu::kAvx512,
         __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0},
#if !defined(__clang__)  // clang 14 cannot ask for VAES
        {cpu::kVaes, __builtin_cpu_supports("vaes") != 0},
#endif
    };
    for (const auto &c : cases) EXPECT_EQ(cpu::has(c.bit), c.expected) << "feature bit " << c.bit;
}
#endif

}  // namespace
