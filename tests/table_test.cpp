// What every implementation in the build's table must satisfy, one suite
// over the table: its cells (the AES round, the doublings at the edges of
// the words) and its round against known answers and the reference, through
// every cell position of its register layout, and its streaming halves (block
// runs, then the end of the message) against the reference.  The cells and
// the round are reached through each implementation's probe
// (tests/implementation_probe.hpp); an implementation the processor cannot
// run is skipped with the feature it lacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/implementations.hpp"
#include "ref/quorix_ref_internal.hpp"
#include "tests/fips197_vectors.hpp"
#include "tests/implementation_probe.hpp"
#include "tests/test_support.hpp"

#define QUORIX_IMPLEMENTATION(ns, ...) QUORIX_DECLARE_TEST_PROBE(ns)
#include "quorix_implementation_list.inc"
#undef QUORIX_IMPLEMENTATION

namespace quorix::test {
namespace {

struct NamedProbe {
    const char *name;
    const ImplementationProbe *probe;
};
constexpr NamedProbe kProbes[] = {
#define QUORIX_IMPLEMENTATION(ns, ...) {#ns, &ns::test_probe},
#include "quorix_implementation_list.inc"
#undef QUORIX_IMPLEMENTATION
};

class TableTest : public ::testing::TestWithParam<const Implementation *> {
protected:
    void SetUp() override {
        if (!runs_here(impl())) GTEST_SKIP() << unavailable_reason(impl());
        for (const NamedProbe &p : kProbes)
            if (std::strcmp(p.name, impl().name) == 0) probe_ = p.probe;
        ASSERT_NE(probe_, nullptr) << "no probe for " << impl().name;
    }
    const Implementation &impl() const { return *GetParam(); }
    const ImplementationProbe &probe() const { return *probe_; }

private:
    const ImplementationProbe *probe_ = nullptr;
};

state_4x4 random_state(uint64_t seed) {
    const Bytes r = random_bytes(256, seed);
    state_4x4 s;
    for (int i = 0; i < 16; ++i) s.cell[i] = cell_from_bytes(&r[16 * i]);
    return s;
}

void expect_states_equal(const state_4x4 &got, const state_4x4 &want, const std::string &what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(to_hex(got.cell[i]), to_hex(want.cell[i])) << what << ", cell " << i;
}

// FIPS 197, Appendix B: one full AES round of the example's state r under its
// round key r gives state r + 1, in every cell; the zero cell under the mode's
// key 3 gives the S-box constant with the key in byte 0.
TEST_P(TableTest, AesRoundFips197AppendixB) {
    for (int r = 1; r <= 9; ++r) {
        state_4x4 s;
        for (cell128 &c : s.cell) c = cell_from_bytes(kFipsRoundStart[r]);
        probe().aes_round_cells(&s, cell_from_bytes(kFipsRoundKey[r]));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(to_hex(s.cell[i]), to_hex(cell_from_bytes(kFipsRoundStart[r + 1])))
                << "round " << r << ", cell " << i;
    }
    state_4x4 zero{};
    probe().aes_round_cells(&zero, cell128{3, 0});
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(to_hex(zero.cell[i]), "60636363636363636363636363636363") << "cell " << i;
}

// Distinct cells under full keys and under the mode's keys, against the
// table-driven round.
TEST_P(TableTest, AesRoundMatchesReferenceOnRandomCells) {
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        const state_4x4 in = random_state(seed);
        const cell128 key =
            seed % 3 == 0 ? cell128{seed % 5, 0} : random_state(seed + 1000).cell[0];
        state_4x4 got = in, want = in;
        probe().aes_round_cells(&got, key);
        for (cell128 &c : want.cell) c = ref::aesround(c, key);
        expect_states_equal(got, want, "seed " + std::to_string(seed));
    }
}

// Every edge cell in every cell position, next to all-ones cells whose carries
// and reductions must not leak into it.  The cases are the word edges (bits
// 31, 63, 95, 127) under the column and the diagonal modulus.
TEST_P(TableTest, DoublingEdgeCells) {
    constexpr int n = sizeof kDoublingEdgeCases / sizeof kDoublingEdgeCases[0];
    const cell128 ones{~0ull, ~0ull};
    const DoublingCase kOnesDoubled = {
        ones, {0xffffffffffffff79, ~0ull}, {0xffffffffdfff7ffb, ~0ull}};
    for (int shift = 0; shift < n; ++shift) {
        for (int parity = 0; parity < 2; ++parity) {
            state_4x4 mc, md;
            for (int i = 0; i < 16; ++i)
                mc.cell[i] = md.cell[i] =
                    i % 2 == parity ? kDoublingEdgeCases[(i / 2 + shift) % n].in : ones;
            probe().double_cells(&mc, kReduceMC4);
            probe().double_cells(&md, kReduceMD4);
            for (int i = 0; i < 16; ++i) {
                const DoublingCase &c =
                    i % 2 == parity ? kDoublingEdgeCases[(i / 2 + shift) % n] : kOnesDoubled;
                EXPECT_EQ(to_hex(mc.cell[i]), to_hex(c.mc4)) << to_hex(c.in) << " in cell " << i;
                EXPECT_EQ(to_hex(md.cell[i]), to_hex(c.md4)) << to_hex(c.in) << " in cell " << i;
            }
        }
    }
}

TEST_P(TableTest, DoublingMatchesReferenceOnRandomCells) {
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        const state_4x4 in = random_state(seed);
        state_4x4 mc = in, md = in, want_mc = in, want_md = in;
        probe().double_cells(&mc, kReduceMC4);
        probe().double_cells(&md, kReduceMD4);
        for (cell128 &c : want_mc.cell) c = ref::gf128_mul_alpha_aa_MC4_st(c);
        for (cell128 &c : want_md.cell) c = ref::gf128_mul_alpha_aa_MD4_st(c);
        expect_states_equal(mc, want_mc, "column modulus, seed " + std::to_string(seed));
        expect_states_equal(md, want_md, "diagonal modulus, seed " + std::to_string(seed));
    }
}

TEST_P(TableTest, OneRoundOnInitialValue) {
    state_4x4 s = iv_state(), want;
    std::memcpy(&want, kOneRoundOnIv, sizeof want);
    probe().round(&s, RoundKey::block, 0);
    expect_states_equal(s, want, "one round on the initial value");
}

// Every round key and round index the mode uses, on random states.
TEST_P(TableTest, RoundMatchesReferenceForEveryKeyAndIndex) {
    for (RoundKey key : {RoundKey::block, RoundKey::length, RoundKey::final}) {
        for (int index = 0; index < 15; ++index) {
            const state_4x4 in = random_state(100 * static_cast<uint64_t>(key) + index);
            state_4x4 got = in, want = in;
            probe().round(&got, key, index);
            ref::permutation_p_4x4_st(&want, static_cast<uint64_t>(key), 0, index);
            expect_states_equal(got, want,
                                "key " + std::to_string(static_cast<int>(key)) + ", index " +
                                    std::to_string(index));
        }
    }
}

// The streaming halves of the mode take the state up from memory and put it
// back on every call: block runs of any length, then the end of the message,
// leave the same state in memory as the reference's and give its digest.
TEST_P(TableTest, BlockRunsThenFinishMatchReference) {
    const Bytes msg = random_bytes(1000, 8);
    const uint64_t bits = 1000 * 8 - 3;  // 15 whole blocks and a 40-byte tail
    state_4x4 got = iv_state(), want = iv_state();
    std::size_t at = 0;
    for (uint64_t run : {0, 1, 5, 9}) {
        impl().absorb_blocks(&got, &msg[at], run);
        ref::absorb_blocks(&want, &msg[at], run);
        at += 64 * run;
        expect_states_equal(got, want, "after " + std::to_string(at) + " bytes");
    }
    uint8_t digest[96], expected[96];
    impl().finish(&got, &msg[at], msg.size() - at, bits, digest);
    ASSERT_EQ(reference().crypt_hash_768(msg.data(), bits, expected), 0);
    EXPECT_EQ(to_hex(digest, 96), to_hex(expected, 96));
}

INSTANTIATE_TEST_SUITE_P(Table, TableTest, ::testing::ValuesIn(implementations()),
                         [](const auto &info) { return std::string(info.param->name); });

}  // namespace
}  // namespace quorix::test
