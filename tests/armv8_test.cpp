// The ARMv8 implementation's cell arithmetic against the scalar reference
// (the shared cell checks).  Only the small probe unit is built with the
// Cryptography Extensions, and it runs only after the processor check (see
// aesni_test.cpp for why).
#include <gtest/gtest.h>

#include "common/cpu_features.hpp"
#include "tests/armv8_cell_probe.hpp"
#include "tests/cell_probe_checks.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {
namespace {

constexpr CellProbe kProbe = {armv8_probe::aes_round, armv8_probe::aes_round_low_key,
                              armv8_probe::gf128_double};

class Armv8Cell : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cpu::has_aes()) GTEST_SKIP() << kNoAesReason;
    }
};

TEST_F(Armv8Cell, AesRoundFips197AppendixBRounds1To9) { expect_aes_round_fips197_rounds(kProbe); }
TEST_F(Armv8Cell, AesRoundMatchesTableRound) { expect_aes_round_matches_table_round(kProbe); }
TEST_F(Armv8Cell, DoublingEdgeCells) { expect_doubling_edge_cells(kProbe); }
TEST_F(Armv8Cell, DoublingMatchesScalarOnRandomCells) { expect_doubling_matches_scalar(kProbe); }

}  // namespace
}  // namespace quorix::test
