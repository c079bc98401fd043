// The benchmark's round loop: every count of rounds ends, the largest
// (2^32 - 1, what "-1" parses to) included.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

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

}  // namespace
