// The ARMv8 implementation's cell arithmetic against the scalar reference
// (the shared cell checks).  Only the small probe unit is built with the
// Cryptography Extensions, and it runs only after the processor check (see
// aesni_test.cpp for why).
#include <gtest/gtest.h>

#include "common/cpu_features.hpp"
#include "tests/cell_probe_checks.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {

extern const CellProbe kArmv8CellProbe;  // cell_probe.cpp

namespace {

class Armv8Cell : public ::testing::Test {
protected:
    void SetUp() override {
        const Implementation &armv8 = implementation("armv8");
        if (!armv8.available()) GTEST_SKIP() << armv8.unavailable_reason();
    }
};

TEST_F(Armv8Cell, AesRoundFips197AppendixBRounds1To9) {
    expect_aes_round_fips197_rounds(kArmv8CellProbe);
}
TEST_F(Armv8Cell, AesRoundMatchesTableRound) {
    expect_aes_round_matches_table_round(kArmv8CellProbe);
}
TEST_F(Armv8Cell, DoublingEdgeCells) { expect_doubling_edge_cells(kArmv8CellProbe); }
TEST_F(Armv8Cell, DoublingMatchesScalarOnRandomCells) {
    expect_doubling_matches_scalar(kArmv8CellProbe);
}

}  // namespace
}  // namespace quorix::test
