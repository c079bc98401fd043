// The checks of a vector implementation's cell arithmetic against the scalar
// reference, shared by the implementations that hold one cell per register:
// the AES round instruction against the table-driven round (FIPS 197's
// worked example, the mode's low-word keys, arbitrary keys), and the vector
// doubling against the scalar one under both moduli.  Whole-hash agreement
// and the known answers are covered by the shared implementation tests.
//
// A test calls these checks only after the processor check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "common/quorix_tables.hpp"
#include "ref/quorix_ref_internal.hpp"
#include "tests/cell_probe.hpp"
#include "tests/fips197_vectors.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {

inline void expect_aes_round_fips197_rounds(const CellProbe &p) {
    for (int r = 1; r <= 9; ++r) {
        EXPECT_EQ(to_hex(p.aes_round(cell_from_bytes(kFipsRoundStart[r]),
                                     cell_from_bytes(kFipsRoundKey[r]))),
                  to_hex(cell_from_bytes(kFipsRoundStart[r + 1])))
            << "round " << r;
    }
}

inline void expect_aes_round_matches_table_round(const CellProbe &p) {
    // The mode's keys 0, 3 and 4 enter through the low lane only.
    const cell128 zero{0, 0};
    EXPECT_EQ(to_hex(p.aes_round_low_key(zero, 0)), "63636363636363636363636363636363");
    EXPECT_EQ(to_hex(p.aes_round_low_key(zero, 3)), "60636363636363636363636363636363");
    const Bytes cells = random_bytes(16 * 64, 1);
    for (int i = 0; i < 64; ++i) {
        const cell128 x = cell_from_bytes(&cells[16 * i]);
        for (uint64_t k : {0, 3, 4})
            EXPECT_EQ(to_hex(p.aes_round_low_key(x, k)), to_hex(ref::aesround(x, cell128{k, 0})))
                << "key " << k;
    }

    // Arbitrary cells under arbitrary full keys.
    const Bytes r = random_bytes(32 * 1000, 2);
    for (int i = 0; i < 1000; ++i) {
        const cell128 x = cell_from_bytes(&r[32 * i]), k = cell_from_bytes(&r[32 * i + 16]);
        ASSERT_EQ(to_hex(p.aes_round(x, k)), to_hex(ref::aesround(x, k)))
            << "cell " << to_hex(x) << " key " << to_hex(k);
    }
}

inline void expect_doubling_edge_cells(const CellProbe &p) {
    for (const DoublingCase &c : kDoublingEdgeCases) {
        EXPECT_EQ(to_hex(p.gf128_double(c.in, kReduceMC4)), to_hex(c.mc4))
            << "cell " << to_hex(c.in);
        EXPECT_EQ(to_hex(p.gf128_double(c.in, kReduceMD4)), to_hex(c.md4))
            << "cell " << to_hex(c.in);
    }
}

inline void expect_doubling_matches_scalar(const CellProbe &p) {
    const Bytes r = random_bytes(16 * 2000, 3);
    for (int i = 0; i < 2000; ++i) {
        const cell128 x = cell_from_bytes(&r[16 * i]);
        ASSERT_EQ(to_hex(p.gf128_double(x, kReduceMC4)), to_hex(ref::gf128_mul_alpha_aa_MC4_st(x)))
            << "cell " << to_hex(x);
        ASSERT_EQ(to_hex(p.gf128_double(x, kReduceMD4)), to_hex(ref::gf128_mul_alpha_aa_MD4_st(x)))
            << "cell " << to_hex(x);
    }
}

}  // namespace quorix::test
