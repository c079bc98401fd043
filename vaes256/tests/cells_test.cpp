// The 256-bit VAES implementation's arithmetic against the scalar reference:
// the doublings of two cells per register, and one whole round (two cells
// per AES instruction, the constants carried in the AES keys, rows crossing
// lanes for the diagonals) against the reference round for every round key
// and round index the mode uses.  Whole-hash agreement and the known answers
// are covered by the shared implementation tests.
//
// Only the small probe unit is compiled for VAES and AVX2, and it runs only
// after the processor check (see aesni_test.cpp for why).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/cpu_features.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_tables.hpp"
#include "ref/quorix_ref_internal.hpp"
#include "tests/test_support.hpp"
#include "vaes256/tests/cell_probe.hpp"

namespace quorix::test {
namespace {

class Vaes256 : public ::testing::Test {
protected:
    void SetUp() override {
        const Implementation &vaes256 = implementation("vaes256");
        if (!vaes256.available()) GTEST_SKIP() << vaes256.unavailable_reason();
    }
};

// Each lane doubles on its own: the edge cells are placed in each lane in
// turn, next to a cell whose carries and reductions must not leak across.
// The top bits are found per 32-bit element, so the edges at bits 31 and 95
// must stay inside their words.
TEST_F(Vaes256, DoublingEdgeCellsInEitherLane) {
    for (const DoublingCase &c : kDoublingEdgeCases) {
        for (int lane = 0; lane < 2; ++lane) {
            vaes256_probe::Lanes x;
            x.cell[1 - lane] = cell128{~0ull, ~0ull};
            x.cell[lane] = c.in;
            const auto mc4 = vaes256_probe::gf128_double(x, kReduceMC4);
            const auto md4 = vaes256_probe::gf128_double(x, kReduceMD4);
            EXPECT_EQ(to_hex(mc4.cell[lane]), to_hex(c.mc4))
                << "cell " << to_hex(c.in) << " lane " << lane;
            EXPECT_EQ(to_hex(md4.cell[lane]), to_hex(c.md4))
                << "cell " << to_hex(c.in) << " lane " << lane;
            EXPECT_EQ(to_hex(mc4.cell[1 - lane]), "79ffffffffffffffffffffffffffffff");
            EXPECT_EQ(to_hex(md4.cell[1 - lane]), "fb7fffdfffffffffffffffffffffffff");
        }
    }
}

TEST_F(Vaes256, OneRoundOnInitialValue) {
    state_4x4 s = iv_state();
    vaes256_probe::permutation_p_4x4_st(&s, 0, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s.cell[i], (cell128{kOneRoundOnIv[i][0], kOneRoundOnIv[i][1]})) << "cell " << i;
}

// Every key and round index of the mode (the constants ride in the AES keys
// of column 3, in the high lanes), on a random state, the all-zero state and
// the all-ones state (every doubling then carries and reduces in both
// lanes), against the reference round.
TEST_F(Vaes256, RoundMatchesReferenceForEveryKeyAndIndex) {
    const Bytes r = random_bytes(sizeof(state_4x4) * 3 * 15, 9);
    std::size_t at = 0;
    for (uint64_t key : {0, 3, 4}) {
        for (int index = 0; index < 15; ++index, at += sizeof(state_4x4)) {
            for (int fill : {-1, 0x00, 0xff}) {
                state_4x4 got, want;
                if (fill < 0)
                    std::memcpy(&got, &r[at], sizeof got);
                else
                    std::memset(&got, fill, sizeof got);
                want = got;
                vaes256_probe::permutation_p_4x4_st(&got, key, index);
                ref::permutation_p_4x4_st(&want, key, 0, index);
                for (int i = 0; i < 16; ++i)
                    ASSERT_EQ(got.cell[i], want.cell[i])
                        << "key " << key << " index " << index << " fill " << fill << " cell " << i;
            }
        }
    }
}

// The streaming halves of the mode take the registers up from memory and
// put them back on every call: block runs of any length, then the end of the
// message, leave the same state in memory as the reference's and give its
// digest.
TEST_F(Vaes256, BlockRunsAndFinishMatchReference) {
    const Bytes msg = random_bytes(1000, 10);
    const uint64_t bits = 1000 * 8 - 3;  // 15 whole blocks and a 40-byte tail
    state_4x4 got = iv_state(), want = iv_state();
    std::size_t at = 0;
    for (uint64_t run : {0, 1, 5, 9}) {
        vaes256::absorb_blocks(&got, &msg[at], run);
        ref::absorb_blocks(&want, &msg[at], run);
        at += 64 * run;
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(got.cell[i], want.cell[i]) << "after " << at << " bytes, cell " << i;
    }
    uint8_t digest[96], reference[96];
    vaes256::finish(&got, &msg[at], msg.size() - at, bits, digest);
    ASSERT_EQ(ref::crypt_hash_768(msg.data(), bits, reference), 0);
    EXPECT_EQ(to_hex(digest, 96), to_hex(reference, 96));
}

}  // namespace
}  // namespace quorix::test
