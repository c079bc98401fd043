// Tests of the split-function implementation: every exported step against an
// independent, straightforward computation of the same operation (the
// doublings as 128-bit shifts, the mixings as the matrix product, the AES
// round as SubBytes / ShiftRows / MixColumns / AddRoundKey on a byte grid)
// and against the reference implementation, on edge states and random
// states; and the padding against the preparation's padding for every case.
// The known digests run against this implementation in hash_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/quorix_mode.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/split_steps.h"
#include "ref/quorix_ref_internal.hpp"
#include "tests/fips197_vectors.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {
namespace {

constexpr uint64_t kOnes = ~uint64_t{0};
constexpr uint64_t kTop = uint64_t{1} << 63;

// ----------------------------------------------------- Reference arithmetic

// Multiplication by x of the polynomial whose coefficients are the bits of
// the cell, reduced by x^128 = `poly_low` (the low terms of the modulus).
cell128 double_ref(const cell128 &c, uint64_t poly_low) {
    const bool overflow = (c.high >> 63) != 0;
    cell128 d{c.low << 1, (c.high << 1) | (c.low >> 63)};
    if (overflow) d.low ^= poly_low;
    return d;
}

constexpr uint64_t kColumnPoly = (1u << 7) | (1u << 2) | (1u << 1) | 1u;      // x^7+x^2+x+1
constexpr uint64_t kDiagonalPoly = (1u << 29) | (1u << 15) | (1u << 2) | 1u;  // x^29+x^15+x^2+1

cell128 times(int factor, const cell128 &v, uint64_t poly_low) {
    const cell128 d = double_ref(v, poly_low);
    switch (factor) {
        case 1:
            return v;
        case 2:
            return d;
        default:
            return {d.low ^ v.low, d.high ^ v.high};
    }
}

constexpr int kMatrix[4][4] = {{2, 3, 1, 1}, {1, 2, 3, 1}, {1, 1, 2, 3}, {3, 1, 1, 2}};
constexpr int kColumns[4][4] = {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}};
constexpr int kDiagonals[4][4] = {{0, 5, 10, 15}, {1, 6, 11, 12}, {2, 7, 8, 13}, {3, 4, 9, 14}};

// Each group of four cells := M times the group, M as the matrix table says.
void mix_ref(state_4x4 &s, const int (&groups)[4][4], uint64_t poly_low) {
    const state_4x4 old = s;
    for (const auto &g : groups) {
        for (int j = 0; j < 4; ++j) {
            cell128 acc{0, 0};
            for (int k = 0; k < 4; ++k) {
                const cell128 t = times(kMatrix[j][k], old.cell[g[k]], poly_low);
                acc = {acc.low ^ t.low, acc.high ^ t.high};
            }
            s.cell[g[j]] = acc;
        }
    }
}

uint8_t xtime(uint8_t b) { return static_cast<uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1b : 0)); }

// One AES encryption round as FIPS 197 writes it: the state grid s[r][c] is
// cell byte r + 4c.
cell128 aes_round_ref(const cell128 &in, const cell128 &key) {
    uint8_t b[16], k[16], s[4][4], t[4][4];
    cell_to_bytes(in, b);
    cell_to_bytes(key, k);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) s[r][c] = quorix::kSbox[b[r + 4 * c]];  // SubBytes
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[r][c] = s[r][(c + r) % 4];  // ShiftRows
    uint8_t out[16];
    for (int c = 0; c < 4; ++c) {  // MixColumns, AddRoundKey
        const uint8_t a0 = t[0][c], a1 = t[1][c], a2 = t[2][c], a3 = t[3][c];
        out[4 * c + 0] = xtime(a0) ^ (xtime(a1) ^ a1) ^ a2 ^ a3;
        out[4 * c + 1] = a0 ^ xtime(a1) ^ (xtime(a2) ^ a2) ^ a3;
        out[4 * c + 2] = a0 ^ a1 ^ xtime(a2) ^ (xtime(a3) ^ a3);
        out[4 * c + 3] = (xtime(a0) ^ a0) ^ a1 ^ a2 ^ xtime(a3);
    }
    for (int i = 0; i < 16; ++i) out[i] ^= k[i];
    return cell_from_bytes(out);
}

uint64_t fibonacci(int k) {  // F(k), F(1) = F(2) = 1
    uint64_t a = 0, b = 1;
    for (int i = 0; i < k; ++i) {
        const uint64_t t = a + b;
        a = b;
        b = t;
    }
    return a;
}

void round_ref(state_4x4 &s, const cell128 &key, int index) {
    for (cell128 &c : s.cell) c = aes_round_ref(c, key);
    mix_ref(s, kColumns, kColumnPoly);
    s.cell[7].low ^= fibonacci(3 * index + 1);
    s.cell[11].low ^= fibonacci(3 * index + 2);
    s.cell[15].low ^= fibonacci(3 * index + 3);
    mix_ref(s, kDiagonals, kDiagonalPoly);
}

// ------------------------------------------------------------ Test states

state_4x4 filled(uint64_t low, uint64_t high) {
    state_4x4 s;
    for (cell128 &c : s.cell) c = {low, high};
    return s;
}

state_4x4 random_state(std::mt19937_64 &rng) {
    state_4x4 s;
    for (cell128 &c : s.cell) c = {rng(), rng()};
    return s;
}

// Edge states for the state steps: bit 127 set everywhere (every doubling
// reduces), all ones, the carry bit 63 alone, zero, then random states.
std::vector<state_4x4> edge_states() {
    std::vector<state_4x4> v = {filled(0, kTop), filled(kOnes, kOnes), filled(kTop, 0),
                                filled(0, 0), iv_state()};
    std::mt19937_64 rng(0x5eed);
    for (int i = 0; i < 8; ++i) v.push_back(random_state(rng));
    return v;
}

void expect_states_equal(const state_4x4 &got, const state_4x4 &want, const char *what) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(got.cell[i].low, want.cell[i].low) << what << ", cell " << i << " low";
        EXPECT_EQ(got.cell[i].high, want.cell[i].high) << what << ", cell " << i << " high";
    }
}

// ============================================================== Tables

// Known entries (the byte-reversed words of the usual AES T-tables: S-box
// value s of x, 2s, s, s, 3s from the low byte up), the rotations between
// the four tables, and an S-box that is a permutation.
TEST(SplitTables, ExportedTablesAreTheAesRoundTables) {
    const struct {
        int x;
        uint32_t te0;
    } known[] = {{0x00, 0xa56363c6},
                 {0x01, 0x847c7cf8},
                 {0x53, 0x2cededc1},
                 {0x80, 0x4ccdcd81},
                 {0xff, 0x3a16162c}};
    for (const auto &k : known) EXPECT_EQ(TE0[k.x], k.te0) << "TE0[" << k.x << "]";
    bool seen[256] = {};
    for (int x = 0; x < 256; ++x) {
        const uint32_t t = TE0[x];
        ASSERT_EQ(TE1[x], t << 8 | t >> 24) << x;
        ASSERT_EQ(TE2[x], t << 16 | t >> 16) << x;
        ASSERT_EQ(TE3[x], t << 24 | t >> 8) << x;
        const uint8_t sbox = static_cast<uint8_t>(t >> 8);
        ASSERT_EQ(static_cast<uint8_t>(t >> 16), sbox) << x;
        ASSERT_FALSE(seen[sbox]) << "S-box value " << int{sbox} << " twice";
        seen[sbox] = true;
    }
}

// ============================================================ Doublings

TEST(SplitDoubling, MatchesPolynomialShiftAndReferenceOnRandomCells) {
    std::mt19937_64 rng(1);
    for (int i = 0; i < 2000; ++i) {
        // Force both values of bit 127 and of bit 63 to occur often.
        const cell128 c = {rng() ^ (i & 1 ? kTop : 0), rng() | (i & 2 ? kTop : 0)};
        const cell128 mc4 = gf128_mul_alpha_aa_MC4_st(c.low, c.high);
        const cell128 md4 = gf128_mul_alpha_aa_MD4_st(c.low, c.high);
        ASSERT_EQ(mc4, double_ref(c, kColumnPoly)) << c;
        ASSERT_EQ(md4, double_ref(c, kDiagonalPoly)) << c;
        ASSERT_EQ(mc4, ref::gf128_mul_alpha_aa_MC4_st(c)) << c;
        ASSERT_EQ(md4, ref::gf128_mul_alpha_aa_MD4_st(c)) << c;
    }
}

// ====================================================== xor128, zero128

TEST(SplitCellOps, XorAndZero) {
    std::mt19937_64 rng(2);
    for (int i = 0; i < 100; ++i) {
        const cell128 a = {rng(), rng()}, b = {rng(), rng()};
        EXPECT_EQ(xor128(a.low, a.high, b.low, b.high), (cell128{a.low ^ b.low, a.high ^ b.high}));
        EXPECT_EQ(xor128(a.low, a.high, a.low, a.high), (cell128{0, 0}));
    }
    // zero128 clears both words of its cell only, at any alignment.
    for (std::size_t offset : {0, 1, 8}) {
        uint8_t bytes[40];
        std::memset(bytes, 0xa5, sizeof bytes);
        zero128(reinterpret_cast<cell128 *>(bytes + 8 + offset));
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            const bool inside = i >= 8 + offset && i < 24 + offset;
            EXPECT_EQ(bytes[i], inside ? 0 : 0xa5) << "offset " << offset << ", byte " << i;
        }
    }
}

// ============================================================== aesround

TEST(SplitAesRound, ZeroCell) {
    const cell128 zero{0, 0}, key3{3, 0};
    cell128 out;
    aesround(&out, &zero, &zero);
    EXPECT_EQ(out, (cell128{0x6363636363636363, 0x6363636363636363}));
    aesround(&out, &zero, &key3);
    EXPECT_EQ(out, (cell128{0x6363636363636360, 0x6363636363636363}));
}

TEST(SplitAesRound, MatchesTextbookRoundAndReferenceAndMayWorkInPlace) {
    std::mt19937_64 rng(3);
    for (int i = 0; i < 500; ++i) {
        const cell128 in = {rng(), rng()}, key = {rng(), rng()};
        const cell128 want = aes_round_ref(in, key);
        cell128 out;
        aesround(&out, &in, &key);
        ASSERT_EQ(out, want) << "case " << i;
        ASSERT_EQ(out, ref::aesround(in, key)) << "case " << i;
        cell128 same = in;
        aesround(&same, &same, &key);
        ASSERT_EQ(same, want) << "in place, case " << i;
    }
}

// ========================================================== State steps

TEST(SplitSteps, SubwordIsTheAesRoundOfEveryCell) {
    const cell128 keys[] = {{0, 0}, {3, 0}, {4, 0}, {0x0123456789abcdef, 0xfedcba9876543210}};
    for (const state_4x4 &start : edge_states()) {
        for (const cell128 &key : keys) {
            state_4x4 s = start;
            subword_4x4_st(&s, key.low, key.high);
            state_4x4 want = start;
            for (cell128 &c : want.cell) c = aes_round_ref(c, key);
            expect_states_equal(s, want, "subword");
        }
    }
}

TEST(SplitSteps, MixingsAreTheMatrixProduct) {
    for (const state_4x4 &start : edge_states()) {
        state_4x4 s = start, want = start;
        mix_column_4x4_st(&s);
        mix_ref(want, kColumns, kColumnPoly);
        expect_states_equal(s, want, "mix_column");

        s = want = start;
        mix_diagonal_4x4_st(&s);
        mix_ref(want, kDiagonals, kDiagonalPoly);
        expect_states_equal(s, want, "mix_diagonal");
    }
}

TEST(SplitSteps, AddConstantTouchesOnlyTheLowWordsOfColumn3) {
    std::mt19937_64 rng(4);
    const state_4x4 start = random_state(rng);
    for (int index = 0; index < 16; ++index) {
        state_4x4 s = start, want = start;
        add_constant_4x4_st(&s, index);
        want.cell[7].low ^= fibonacci(3 * index + 1);
        want.cell[11].low ^= fibonacci(3 * index + 2);
        want.cell[15].low ^= fibonacci(3 * index + 3);
        expect_states_equal(s, want, "add_constant");
    }
    state_4x4 zero = filled(0, 0);
    add_constant_4x4_st(&zero, 14);
    EXPECT_EQ(zero.cell[7].low, 433494437u);
    EXPECT_EQ(zero.cell[11].low, 701408733u);
    EXPECT_EQ(zero.cell[15].low, 1134903170u);
}

// (The round itself on the initial value is in the suite over the table.)
TEST(SplitSteps, FourStepsOnInitialValueGiveKnownState) {
    state_4x4 expected;
    std::memcpy(&expected, kOneRoundOnIv, sizeof expected);

    state_4x4 s = iv_state();
    subword_4x4_st(&s, 0, 0);
    mix_column_4x4_st(&s);
    add_constant_4x4_st(&s, 0);
    mix_diagonal_4x4_st(&s);
    expect_states_equal(s, expected, "the four steps on the initial value");
}

TEST(SplitSteps, RoundIsTheFourStepsInTurn) {
    struct Key {
        uint64_t low, high;
        int index;
    };
    const Key keys[] = {{0, 0, 0}, {3, 0, 14}, {4, 0, 10}, {0x1122334455667788, 0x99, 7}};
    for (const state_4x4 &start : edge_states()) {
        for (const Key &k : keys) {
            state_4x4 s = start, steps = start, want = start, reference = start;
            permutation_p_4x4_st(&s, k.low, k.high, k.index);
            subword_4x4_st(&steps, k.low, k.high);
            mix_column_4x4_st(&steps);
            add_constant_4x4_st(&steps, k.index);
            mix_diagonal_4x4_st(&steps);
            round_ref(want, {k.low, k.high}, k.index);
            ref::permutation_p_4x4_st(&reference, k.low, k.high, k.index);
            expect_states_equal(want, reference, "textbook round vs reference");
            expect_states_equal(s, want, "permutation_p");
            expect_states_equal(steps, want, "steps in turn");
        }
    }
}

// No step relies on the alignment of the state it is given: a state at an
// address that is not a multiple of 8 (worked on through a copy) and one at a
// multiple of 8 (worked on in place) end as the same state does on its own.
TEST(SplitSteps, WorkOnUnalignedStates) {
    std::mt19937_64 rng(5);
    const state_4x4 start = random_state(rng);
    uint8_t block[65];
    for (int i = 0; i < 65; ++i) block[i] = static_cast<uint8_t>(i * 7);
    struct Step {
        const char *name;
        void (*run)(state_4x4 *, const uint8_t *block);
    };
    const Step steps[] = {
        {"subword", [](state_4x4 *s, const uint8_t *) { subword_4x4_st(s, 3, 0x99); }},
        {"mix_column", [](state_4x4 *s, const uint8_t *) { mix_column_4x4_st(s); }},
        {"add_constant", [](state_4x4 *s, const uint8_t *) { add_constant_4x4_st(s, 14); }},
        {"mix_diagonal", [](state_4x4 *s, const uint8_t *) { mix_diagonal_4x4_st(s); }},
        {"permutation_p", [](state_4x4 *s, const uint8_t *) { permutation_p_4x4_st(s, 3, 0, 5); }},
        {"absorb_message", [](state_4x4 *s, const uint8_t *) { absorb_message_4x4_st(s, 7, 9); }},
        {"absorb_message2", [](state_4x4 *s, const uint8_t *b) { absorb_message2_4x4_st(s, b); }},
    };
    alignas(16) uint8_t storage[sizeof(state_4x4) + 16];
    for (const Step &step : steps) {
        state_4x4 want = start;
        step.run(&want, block + 1);
        for (std::size_t offset : {1, 4, 8, 15}) {
            uint8_t *bytes = storage + offset;
            std::memcpy(bytes, &start, sizeof start);
            step.run(reinterpret_cast<state_4x4 *>(bytes), block + 1);
            state_4x4 got;
            std::memcpy(&got, bytes, sizeof got);
            SCOPED_TRACE(testing::Message() << step.name << " at offset " << offset);
            expect_states_equal(got, want, "unaligned state");
        }
    }
}

// ============================================================= Absorbing

TEST(SplitAbsorb, MessageCellGoesIntoTheMainDiagonalOnly) {
    std::mt19937_64 rng(6);
    const state_4x4 start = random_state(rng);
    const cell128 values[] = {{8192, 0}, {kOnes, 0}, {0x1234, 0xabcd}};
    for (const cell128 &v : values) {
        state_4x4 s = start, want = start;
        absorb_message_4x4_st(&s, v.low, v.high);
        for (int k : {0, 5, 10, 15}) {
            want.cell[k].low ^= v.low;
            want.cell[k].high ^= v.high;
        }
        expect_states_equal(s, want, "absorb_message");
    }
}

TEST(SplitAbsorb, BlockWordKGoesIntoCell5K) {
    std::mt19937_64 rng(7);
    const state_4x4 start = random_state(rng);
    uint8_t bytes[64 + 3];
    for (uint8_t &b : bytes) b = static_cast<uint8_t>(rng());
    const uint8_t *block = bytes + 3;  // any alignment
    state_4x4 s = start, want = start;
    absorb_message2_4x4_st(&s, block);
    for (int k = 0; k < 4; ++k) {  // the words little-endian on every processor
        want.cell[5 * k].low ^= quorix::load_le64(block + 16 * k);
        want.cell[5 * k].high ^= quorix::load_le64(block + 16 * k + 8);
    }
    expect_states_equal(s, want, "absorb_message2");
}

// =============================================================== Padding

// pad_message2 (and the file-local pad_message, which is the same code)
// keeps the leading bits of the last byte, sets the bit after them and
// clears the rest, for every bit count mod 8 and every earlier byte value,
// and touches no other byte.
TEST(SplitPadding, MatchesThePreparationForEveryByte) {
    for (uint64_t whole_bytes : {0, 1, 63}) {
        for (unsigned r = 0; r < 8; ++r) {
            const uint64_t bits = 8 * whole_bytes + r;
            const uint64_t p = bits / 8;
            for (int value = 0; value < 256; ++value) {
                uint8_t got[80], want[80];
                for (int i = 0; i < 80; ++i) got[i] = static_cast<uint8_t>(0x5a + 3 * i);
                got[p] = static_cast<uint8_t>(value);
                std::memcpy(want, got, sizeof want);
                pad_message2(got, bits);
                const unsigned kept = r == 0 ? 0 : (value >> (8 - r)) << (8 - r);
                want[p] = static_cast<uint8_t>(kept | (0x80u >> r));
                ASSERT_EQ(0, std::memcmp(got, want, sizeof got)) << bits << " bits, " << value;
            }
        }
    }
    uint8_t buf[3] = {0xff, 0xff, 0x77};
    pad_message2(buf, 13);
    EXPECT_EQ(buf[1], 0xfc);
    EXPECT_EQ(buf[2], 0x77);
    buf[1] = 0x3c;
    pad_message2(buf, 8);
    EXPECT_EQ(buf[1], 0x80);
    EXPECT_EQ(buf[2], 0x77);
}

}  // namespace
}  // namespace quorix::test
