// The VAES implementation's row arithmetic against the scalar reference: the
// four-lane AES round against the table-driven round, the doublings and the
// mixing under both moduli, and one whole round (with its constants carried
// in the AES keys and the rows rotated for the diagonals) against the
// reference round for every round key and round index the mode uses.
// Whole-hash agreement and the known answers are covered by the shared
// implementation tests.
//
// Only the small probe unit is compiled for VAES and AVX-512F, and it runs
// only after the processor check (see aesni_test.cpp for why).
#include <gtest/gtest.h>

#include <string>

#include "common/cpu_features.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_tables.hpp"
#include "ref/quorix_ref_internal.hpp"
#include "tests/fips197_vectors.hpp"
#include "tests/test_support.hpp"
#include "vaes/tests/cell_probe.hpp"

namespace quorix::test {
namespace {

using vaes_probe::Lanes;

Lanes random_lanes(const Bytes &r, std::size_t at) {
    Lanes x;
    for (int k = 0; k < 4; ++k) x.cell[k] = cell_from_bytes(&r[at + 16 * k]);
    return x;
}

class VaesRows : public ::testing::Test {
protected:
    void SetUp() override {
        const Implementation &vaes = implementation("vaes");
        if (!vaes.available()) GTEST_SKIP() << vaes.unavailable_reason();
    }
};

TEST_F(VaesRows, AesRoundFips197AppendixBWithOneKeyPerLane) {
    // Rounds 1-4, 5-8 and 9 (three times) side by side: each lane must use
    // its own key lane.
    for (int first : {1, 5, 9}) {
        Lanes x, keys;
        for (int k = 0; k < 4; ++k) {
            const int r = first + k > 9 ? 9 : first + k;
            x.cell[k] = cell_from_bytes(kFipsRoundStart[r]);
            keys.cell[k] = cell_from_bytes(kFipsRoundKey[r]);
        }
        const Lanes out = vaes_probe::aes_round(x, keys);
        for (int k = 0; k < 4; ++k) {
            const int r = first + k > 9 ? 9 : first + k;
            EXPECT_EQ(to_hex(out.cell[k]), to_hex(cell_from_bytes(kFipsRoundStart[r + 1])))
                << "round " << r << " in lane " << k;
        }
    }
}

TEST_F(VaesRows, AesRoundMatchesTableRound) {
    const Bytes r = random_bytes(128 * 500, 4);
    for (int i = 0; i < 500; ++i) {
        const Lanes x = random_lanes(r, 128 * i), keys = random_lanes(r, 128 * i + 64);
        const Lanes out = vaes_probe::aes_round(x, keys);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(to_hex(out.cell[k]), to_hex(ref::aesround(x.cell[k], keys.cell[k])))
                << "lane " << k << " cell " << to_hex(x.cell[k]) << " key " << to_hex(keys.cell[k]);
    }
}

// Every lane doubles on its own: the edge cells are placed in each lane in
// turn, next to cells whose carries and reductions must not leak across.
TEST_F(VaesRows, DoublingEdgeCellsInEveryLane) {
    for (const DoublingCase &c : kDoublingEdgeCases) {
        for (int lane = 0; lane < 4; ++lane) {
            Lanes x;
            for (int k = 0; k < 4; ++k) x.cell[k] = cell128{~0ull, ~0ull};
            x.cell[lane] = c.in;
            const Lanes mc4 = vaes_probe::gf128_double(x, kReduceMC4);
            const Lanes md4 = vaes_probe::gf128_double(x, kReduceMD4);
            EXPECT_EQ(to_hex(mc4.cell[lane]), to_hex(c.mc4))
                << "cell " << to_hex(c.in) << " lane " << lane;
            EXPECT_EQ(to_hex(md4.cell[lane]), to_hex(c.md4))
                << "cell " << to_hex(c.in) << " lane " << lane;
            for (int k = 0; k < 4; ++k) {
                if (k == lane) continue;
                EXPECT_EQ(to_hex(mc4.cell[k]), "79ffffffffffffffffffffffffffffff") << "lane " << k;
                EXPECT_EQ(to_hex(md4.cell[k]), "fb7fffdfffffffffffffffffffffffff") << "lane " << k;
            }
        }
    }
}

TEST_F(VaesRows, DoublingMatchesScalarOnRandomCells) {
    const Bytes r = random_bytes(64 * 1000, 5);
    for (int i = 0; i < 1000; ++i) {
        const Lanes x = random_lanes(r, 64 * i);
        const Lanes mc4 = vaes_probe::gf128_double(x, kReduceMC4);
        const Lanes md4 = vaes_probe::gf128_double(x, kReduceMD4);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(to_hex(mc4.cell[k]), to_hex(ref::gf128_mul_alpha_aa_MC4_st(x.cell[k])))
                << "cell " << to_hex(x.cell[k]);
            ASSERT_EQ(to_hex(md4.cell[k]), to_hex(ref::gf128_mul_alpha_aa_MD4_st(x.cell[k])))
                << "cell " << to_hex(x.cell[k]);
        }
    }
}

// The mixing of four rows, lane by lane, against M = circ(2, 3, 1, 1) with
// the scalar doublings.  Random rows, and one-hot rows that show each output
// row's dependence on each input row.
TEST_F(VaesRows, MixingMatchesScalar) {
    struct Modulus {
        uint64_t reduction;
        cell128 (*twice)(const cell128 &);
    };
    const Modulus moduli[] = {{kReduceMC4, ref::gf128_mul_alpha_aa_MC4_st},
                              {kReduceMD4, ref::gf128_mul_alpha_aa_MD4_st}};
    const Bytes r = random_bytes(256 * 200, 6);
    for (const Modulus &m : moduli) {
        for (int i = 0; i < 204; ++i) {
            Lanes rows[4];
            if (i < 200) {
                for (int j = 0; j < 4; ++j) rows[j] = random_lanes(r, 256 * i + 64 * j);
            } else {  // row i - 200 is all ones with bit 127 set, the others zero
                for (int j = 0; j < 4; ++j)
                    for (int k = 0; k < 4; ++k)
                        rows[j].cell[k] = j == i - 200 ? cell128{~0ull, ~0ull} : cell128{0, 0};
            }
            const auto x = [](const cell128 &a, const cell128 &b) {
                return cell128{a.low ^ b.low, a.high ^ b.high};
            };
            Lanes want[4];
            for (int k = 0; k < 4; ++k) {
                for (int j = 0; j < 4; ++j) {
                    const cell128 a0 = rows[j].cell[k], a1 = rows[(j + 1) % 4].cell[k];
                    const cell128 a2 = rows[(j + 2) % 4].cell[k], a3 = rows[(j + 3) % 4].cell[k];
                    const cell128 twice_a0 = m.twice(a0), twice_a1 = m.twice(a1);
                    want[j].cell[k] = x(x(twice_a0, x(twice_a1, a1)), x(a2, a3));
                }
            }
            vaes_probe::mix4(rows, m.reduction);
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(to_hex(rows[j].cell[k]), to_hex(want[j].cell[k]))
                        << "case " << i << " row " << j << " lane " << k << " reduction 0x"
                        << std::hex << m.reduction;
        }
    }
}

TEST_F(VaesRows, OneRoundOnInitialValue) {
    state_4x4 s = iv_state();
    vaes_probe::permutation_p_4x4_st(&s, RoundKey::block, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s.cell[i], (cell128{kOneRoundOnIv[i][0], kOneRoundOnIv[i][1]})) << "cell " << i;
}

// The round constants ride in the AES keys: every key and round index of the
// mode, on random states, against the reference round.
TEST_F(VaesRows, RoundMatchesReferenceForEveryKeyAndIndex) {
    const Bytes r = random_bytes(sizeof(state_4x4) * 3 * 15, 7);
    std::size_t at = 0;
    for (RoundKey key : {RoundKey::block, RoundKey::length, RoundKey::final}) {
        for (int index = 0; index < 15; ++index, at += sizeof(state_4x4)) {
            state_4x4 got, want;
            std::memcpy(&got, &r[at], sizeof got);
            want = got;
            vaes_probe::permutation_p_4x4_st(&got, key, index);
            ref::permutation_p_4x4_st(&want, static_cast<uint64_t>(key), 0, index);
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(got.cell[i], want.cell[i])
                    << "key " << static_cast<uint64_t>(key) << " index " << index << " cell " << i;
        }
    }
}

// The streaming halves of the mode take the rows up from memory and put them
// back on every call: block runs of any length, then the end of the message,
// leave the same state in memory as the reference's and give its digest.
TEST_F(VaesRows, BlockRunsAndFinishMatchReference) {
    const Bytes msg = random_bytes(1000, 8);
    const uint64_t bits = 1000 * 8 - 3;  // 15 whole blocks and a 40-byte tail
    state_4x4 got = iv_state(), want = iv_state();
    std::size_t at = 0;
    for (uint64_t run : {0, 1, 5, 9}) {
        vaes::absorb_blocks(&got, &msg[at], run);
        ref::absorb_blocks(&want, &msg[at], run);
        at += 64 * run;
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(got.cell[i], want.cell[i]) << "after " << at << " bytes, cell " << i;
    }
    uint8_t digest[96], reference[96];
    vaes::finish(&got, &msg[at], msg.size() - at, bits, digest);
    ASSERT_EQ(ref::crypt_hash_768(msg.data(), bits, reference), 0);
    EXPECT_EQ(to_hex(digest, 96), to_hex(reference, 96));
}

}  // namespace
}  // namespace quorix::test
