// What the VAES implementation's layout adds to the suite over the table:
// one AES key per lane of a row register, and the mixing of four rows lane
// by lane under both moduli.
//
// Only the small probe unit is compiled for VAES and AVX-512F, and it runs
// only after the processor check (see tests/implementation_probe.hpp).
#include <gtest/gtest.h>

#include <string>

#include "common/cpu_features.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_tables.hpp"
#include "ref/quorix_ref_internal.hpp"
#include "tests/fips197_vectors.hpp"
#include "tests/test_support.hpp"
#include "cell_probe.hpp"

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
        const Implementation &vaes = implementation(QUORIX_ROW_NAME);
        if (!runs_here(vaes)) GTEST_SKIP() << unavailable_reason(vaes);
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

}  // namespace
}  // namespace quorix::test
