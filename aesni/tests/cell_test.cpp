// The AES-NI implementation's cell arithmetic against the scalar reference
// (the shared cell checks).
//
// Only the small probe unit is compiled for AES-NI and AVX, and it runs only
// after the processor check.  Building this file with -maes -mavx would also
// compile its gtest and standard library template instances with VEX
// encoding, and the linker may keep those copies for the entire test binary,
// which would then fail on an older processor before any test could skip.
#include <gtest/gtest.h>

#include "common/cpu_features.hpp"
#include "tests/cell_probe_checks.hpp"

namespace quorix::test {

extern const CellProbe kAesniCellProbe;  // cell_probe.cpp

namespace {

class AesniCell : public ::testing::Test {
protected:
    void SetUp() override {
        const Implementation &aesni = implementation("aesni");
        if (!aesni.available()) GTEST_SKIP() << aesni.unavailable_reason();
    }
};

TEST_F(AesniCell, AesRoundFips197AppendixBRounds1To9) {
    expect_aes_round_fips197_rounds(kAesniCellProbe);
}
TEST_F(AesniCell, AesRoundMatchesTableRound) {
    expect_aes_round_matches_table_round(kAesniCellProbe);
}
TEST_F(AesniCell, DoublingEdgeCells) { expect_doubling_edge_cells(kAesniCellProbe); }
TEST_F(AesniCell, DoublingMatchesScalarOnRandomCells) {
    expect_doubling_matches_scalar(kAesniCellProbe);
}

}  // namespace
}  // namespace quorix::test
