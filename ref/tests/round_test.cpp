// What the suite over the table does not cover of the reference: where the
// round key and the round constants go, and the CryptHash entry point.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "../quorix_ref_internal.hpp"
#include "common/quorix_tables.hpp"
#include "tests/implementation_probe.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {
namespace {

// The implementation of this folder, as its row names it.
namespace impl = ::quorix::QUORIX_ROW_NAMESPACE;

cell128 operator^(const cell128 &a, const cell128 &b) { return {a.low ^ b.low, a.high ^ b.high}; }

TEST(QUORIX_ROW_SUITE(AesRound), ZeroCellAndKeyPlacement) {
    const cell128 zero{0, 0};
    EXPECT_EQ(impl::aesround(zero, zero), (cell128{0x6363636363636363, 0x6363636363636363}));
    EXPECT_EQ(impl::aesround(zero, cell128{3, 0}),
              (cell128{0x6363636363636360, 0x6363636363636363}));
    // The key is added last, each of its bytes onto the same output byte.
    const Bytes r = random_bytes(64, 5);
    for (int i = 0; i < 2; ++i) {
        const cell128 x = cell_from_bytes(&r[32 * i]), k = cell_from_bytes(&r[32 * i + 16]);
        EXPECT_EQ(impl::aesround(x, k), impl::aesround(x, zero) ^ k);
    }
}

// Everything after the AES step is linear, so two rounds that differ only in
// the round index differ by the diagonal mixing of the constants' difference
// in cells 7, 11 and 15.  Computing that mixing from the matrix definition
// pins where (and before which step) the constants go.
TEST(QUORIX_ROW_SUITE(Round), RoundIndexSelectsConstantTriple) {
    const int diagonals[4][4] = {{0, 5, 10, 15}, {1, 6, 11, 12}, {2, 7, 8, 13}, {3, 4, 9, 14}};
    const int coeff[4][4] = {{2, 3, 1, 1}, {1, 2, 3, 1}, {1, 1, 2, 3}, {3, 1, 1, 2}};
    auto times = [](int k, const cell128 &v) {
        const cell128 d = impl::gf128_mul_alpha_aa_MD4_st(v);
        return k == 1 ? v : k == 2 ? d : d ^ v;
    };
    for (int index : {1, 7, 14}) {
        state_4x4 delta{};
        delta.cell[7].low = Fibonacci_4x4[3 * index] ^ Fibonacci_4x4[0];
        delta.cell[11].low = Fibonacci_4x4[3 * index + 1] ^ Fibonacci_4x4[1];
        delta.cell[15].low = Fibonacci_4x4[3 * index + 2] ^ Fibonacci_4x4[2];
        state_4x4 mixed{};
        for (const auto &d : diagonals)
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col)
                    mixed.cell[d[row]] =
                        mixed.cell[d[row]] ^ times(coeff[row][col], delta.cell[d[col]]);

        state_4x4 a = iv_state(), b = iv_state();
        impl::permutation_p_4x4_st(&a, 4, 0, 0);
        impl::permutation_p_4x4_st(&b, 4, 0, index);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(a.cell[i] ^ b.cell[i], mixed.cell[i]) << index << "/" << i;
    }
    EXPECT_EQ(Fibonacci_4x4[42], 433494437u);
    EXPECT_EQ(Fibonacci_4x4[43], 701408733u);
    EXPECT_EQ(Fibonacci_4x4[44], 1134903170u);
}

TEST(QUORIX_ROW_SUITE(Round), HighKeyWordReachesEveryCell) {
    state_4x4 a = iv_state(), b = iv_state();
    impl::permutation_p_4x4_st(&a, 0, 0, 0);
    impl::permutation_p_4x4_st(&b, 0, 1, 0);
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(a.cell[i] == b.cell[i]) << i;
}

TEST(QUORIX_ROW_SUITE(CryptHashApi), DispatchesOnlyTheSupportedLength) {
    const uint8_t msg[3] = {'a', 'b', 'c'};
    uint8_t want[96], got[96];
    ASSERT_EQ(impl::crypt_hash_768(msg, 24, want), 0);
    ASSERT_EQ(CryptHash(768, msg, 24, got), 0);
    EXPECT_EQ(std::memcmp(want, got, 96), 0);
    for (int bits : {0, 256, 512, 767, 769, -768, INT_MAX, INT_MIN}) {
        uint8_t d[96];
        std::memset(d, 0xEE, sizeof d);
        EXPECT_EQ(CryptHash(bits, msg, 24, d), -1) << bits;
        for (uint8_t b : d) ASSERT_EQ(b, 0xEE) << bits;
    }
}

TEST(QUORIX_ROW_SUITE(CryptHashApi), HugeLengthsFailWithoutWriting) {
    for (uint64_t bits : {UINT64_MAX, UINT64_MAX - 7, UINT64_MAX - 8}) {
        uint8_t d[96];
        std::memset(d, 0xEE, sizeof d);
        EXPECT_EQ(CryptHash(768, nullptr, bits, d), -1) << bits;
        for (uint8_t b : d) ASSERT_EQ(b, 0xEE) << bits;
    }
}

}  // namespace
}  // namespace quorix::test
