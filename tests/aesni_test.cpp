// The AES-NI implementation's cell arithmetic against the scalar reference:
// the AES round instruction against the table-driven round, and the vector
// doublings against the scalar ones under both moduli.  Whole-hash agreement
// and the known answers are covered by the shared implementation tests.
//
// Only the small probe unit is compiled for AES-NI and AVX, and it runs only
// after the processor check.  Building this file with -maes -mavx would also
// compile its gtest and standard library template instances with VEX
// encoding, and the linker may keep those copies for the entire test binary,
// which would then fail on an older processor before any test could skip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/cpu_features.hpp"
#include "common/quorix_tables.hpp"
#include "ref/quorix_ref_internal.hpp"
#include "tests/aesni_cell_probe.hpp"
#include "tests/fips197_vectors.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {
namespace {

// Cells compare as their 16 bytes in hexadecimal, which also names the
// failing cell in the message.
std::string hex(const cell128 &c) { return to_hex(reinterpret_cast<const uint8_t *>(&c), 16); }

class AesniCell : public ::testing::Test {
protected:
    void SetUp() override {
        if (!(cpu::has_aesni() && cpu::has_avx()))
            GTEST_SKIP() << "this processor lacks AES-NI or AVX (or the OS has not enabled AVX)";
    }
};

TEST_F(AesniCell, AesRoundFips197AppendixBRounds1To9) {
    for (int r = 1; r <= 9; ++r) {
        EXPECT_EQ(hex(aesni_probe::aes_round(cell_from_bytes(kFipsRoundStart[r]),
                                             cell_from_bytes(kFipsRoundKey[r]))),
                  hex(cell_from_bytes(kFipsRoundStart[r + 1])))
            << "round " << r;
    }
}

TEST_F(AesniCell, AesRoundMatchesTableRound) {
    // The mode's keys 0, 3 and 4 enter through the low lane only.
    const cell128 zero{0, 0};
    EXPECT_EQ(hex(aesni_probe::aes_round_low_key(zero, 0)), "63636363636363636363636363636363");
    EXPECT_EQ(hex(aesni_probe::aes_round_low_key(zero, 3)), "60636363636363636363636363636363");
    const Bytes cells = random_bytes(16 * 64, 1);
    for (int i = 0; i < 64; ++i) {
        const cell128 x = cell_from_bytes(&cells[16 * i]);
        for (uint64_t k : {0, 3, 4})
            EXPECT_EQ(hex(aesni_probe::aes_round_low_key(x, k)),
                      hex(ref::aesround(x, cell128{k, 0})))
                << "key " << k;
    }

    // Arbitrary cells under arbitrary full keys.
    const Bytes r = random_bytes(32 * 1000, 2);
    for (int i = 0; i < 1000; ++i) {
        const cell128 x = cell_from_bytes(&r[32 * i]), k = cell_from_bytes(&r[32 * i + 16]);
        ASSERT_EQ(hex(aesni_probe::aes_round(x, k)), hex(ref::aesround(x, k)))
            << "cell " << hex(x) << " key " << hex(k);
    }
}

// Bits 31, 63 and 95 end their 32-bit lanes like bit 127 does: only bit 63
// may carry (into bit 64) and only bit 127 may reduce.
TEST_F(AesniCell, DoublingEdgeCells) {
    struct Case {
        cell128 in, mc4, md4;
    };
    const Case cases[] = {
        {{0, 0x8000000000000000}, {0x87, 0}, {0x20008005, 0}},  // bit 127: reduction only
        {{0x8000000000000000, 0}, {0, 1}, {0, 1}},              // bit 63: carry only
        {{~0ull, ~0ull}, {0xffffffffffffff79, ~0ull}, {0xffffffffdfff7ffb, ~0ull}},
        {{0x80000000, 0}, {0x100000000, 0}, {0x100000000, 0}},  // bit 31
        {{0, 0x80000000}, {0, 0x100000000}, {0, 0x100000000}},  // bit 95
        {{0x8000000080000000, 0x8000000080000000},              // every lane's top bit
         {0x100000087, 0x100000001},
         {0x120008005, 0x100000001}},
        {{0, 0}, {0, 0}, {0, 0}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hex(aesni_probe::gf128_double(c.in, kReduceMC4)), hex(c.mc4))
            << "cell " << hex(c.in);
        EXPECT_EQ(hex(aesni_probe::gf128_double(c.in, kReduceMD4)), hex(c.md4))
            << "cell " << hex(c.in);
    }
}

TEST_F(AesniCell, DoublingMatchesScalarOnRandomCells) {
    const Bytes r = random_bytes(16 * 2000, 3);
    for (int i = 0; i < 2000; ++i) {
        const cell128 x = cell_from_bytes(&r[16 * i]);
        ASSERT_EQ(hex(aesni_probe::gf128_double(x, kReduceMC4)),
                  hex(ref::gf128_mul_alpha_aa_MC4_st(x)))
            << "cell " << hex(x);
        ASSERT_EQ(hex(aesni_probe::gf128_double(x, kReduceMD4)),
                  hex(ref::gf128_mul_alpha_aa_MD4_st(x)))
            << "cell " << hex(x);
    }
}

}  // namespace
}  // namespace quorix::test
