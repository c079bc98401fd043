// The constant-time implementation's bitsliced arithmetic against its
// definitions and the reference: the slice layout, the S-box circuit on all
// 256 bytes, the AES round, the doublings and the slot rotations, and whole
// rounds of P.  Whole-hash agreement and the known answers are covered by the
// shared implementation tests.
//
// Cells are built from bytes with shifts, not copied, so that the tests mean
// the same on a big-endian host.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>

#include "../ct_slice.hpp"
#include "../quorix_ct_internal.hpp"
#include "common/quorix_tables.hpp"
#include "ref/quorix_ref_internal.hpp"
#include "tests/fips197_vectors.hpp"
#include "tests/implementation_probe.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {
namespace {

// The implementation of this folder, as its row names it.
namespace impl = ::quorix::QUORIX_ROW_NAMESPACE;
using impl::Slice;

cell128 cell_le(const uint8_t *b) {
    uint64_t w[2] = {0, 0};
    for (int k = 15; k >= 0; --k) w[k / 8] = w[k / 8] << 8 | b[k];
    return {w[0], w[1]};
}

uint8_t byte_of(const cell128 &c, int k) {
    return static_cast<uint8_t>((k < 8 ? c.low : c.high) >> 8 * (k % 8));
}

// Four cells into a slice and back, through the conversion under test.
Slice slice_of(const cell128 (&c)[4]) {
    const uint64_t cells[4][2] = {
        {c[0].low, c[0].high}, {c[1].low, c[1].high}, {c[2].low, c[2].high}, {c[3].low, c[3].high}};
    return impl::to_slice(cells);
}

void cells_of(const Slice &s, cell128 (&c)[4]) {
    uint64_t cells[4][2];
    impl::from_slice(s, cells);
    for (int i = 0; i < 4; ++i) c[i] = cell128{cells[i][0], cells[i][1]};
}

void random_cells(cell128 (&c)[4], uint64_t seed) {
    const Bytes r = random_bytes(64, seed);
    for (int i = 0; i < 4; ++i) c[i] = cell_le(&r[16 * i]);
}

// A slice operation at phase J applied to four cells: the slice is moved
// from phase 0 to J, and the result from phase `end` back to 0.
template <int J, class Op>
void at_phase(cell128 (&c)[4], int end, Op op) {
    Slice s = impl::to_phase(slice_of(c), J);
    op(s);
    cells_of(impl::from_phase(s, end), c);
}

// Calls f(std::integral_constant<int, J>{}) for J = 0 to 3.
template <class F>
void for_each_phase(F f) {
    f(std::integral_constant<int, 0>{});
    f(std::integral_constant<int, 1>{});
    f(std::integral_constant<int, 2>{});
    f(std::integral_constant<int, 3>{});
}

TEST(QUORIX_ROW_SUITE(Slice), EveryBitWhereTheLayoutSaysAndBack) {
    for (uint64_t seed = 1; seed <= 50; ++seed) {
        cell128 in[4], back[4];
        random_cells(in, seed);
        for (int phase = 0; phase < 4; ++phase) {
            const Slice s = impl::to_phase(slice_of(in), phase);
            for (int slot = 0; slot < 4; ++slot)
                for (int k = 0; k < 16; ++k)
                    for (int b = 0; b < 8; ++b)
                        ASSERT_EQ(s.w[b] >> impl::bit_position(phase, slot, k) & 1,
                                  byte_of(in[slot], k) >> b & 1u)
                            << "phase " << phase << " slot " << slot << " byte " << k << " bit "
                            << b;
            cells_of(impl::from_phase(s, phase), back);
            for (int i = 0; i < 4; ++i) ASSERT_EQ(back[i], in[i]) << "slot " << i;
        }
    }
}

TEST(QUORIX_ROW_SUITE(Slice), SboxCircuitOnEveryByte) {
    // Bytes 64j .. 64j + 63 fill the four cells of slice j.
    for (int j = 0; j < 4; ++j) {
        uint8_t bytes[64];
        for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(64 * j + i);
        const cell128 in[4] = {cell_le(bytes), cell_le(bytes + 16), cell_le(bytes + 32),
                               cell_le(bytes + 48)};
        Slice s = slice_of(in);
        impl::sub_bytes_without_constant(s);
        cell128 out[4];
        cells_of(s, out);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(byte_of(out[i / 16], i % 16) ^ 0x63, kSbox[bytes[i]])
                << "byte " << 64 * j + i;
    }
}

TEST(QUORIX_ROW_SUITE(Slice), ShiftRowsMovesEveryByte) {
    // Byte k holds k; after ShiftRows byte (r, c) holds byte (r, c + r).
    uint8_t bytes[16];
    for (int k = 0; k < 16; ++k) bytes[k] = static_cast<uint8_t>(k);
    const cell128 in[4] = {cell_le(bytes), cell_le(bytes), cell_le(bytes), cell_le(bytes)};
    Slice s = slice_of(in);
    for (uint64_t &w : s.w) w = impl::shift_rows(w);
    cell128 out[4];
    cells_of(s, out);
    for (int slot = 0; slot < 4; ++slot)
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(byte_of(out[slot], k), (k % 4) + 4 * ((k / 4 + k % 4) % 4))
                << "slot " << slot << " byte " << k;
}

// The AES round of four cells under one key, through the slices at phase J.
template <int J>
void aes_round4(cell128 (&c)[4], const cell128 &key) {
    const Slice k = impl::to_phase(impl::round_key_with_constant(key.low, key.high), (J + 1) % 4);
    at_phase<J>(c, (J + 1) % 4, [&](Slice &s) { impl::aes_round<J>(s, k); });
}

TEST(QUORIX_ROW_SUITE(Slice), AesRoundFips197AppendixBRounds1To9) {
    for_each_phase([](auto phase) {
        for (int r = 1; r <= 9; ++r) {
            const cell128 start = cell_le(kFipsRoundStart[r]);
            cell128 c[4] = {start, start, start, start};
            aes_round4<phase>(c, cell_le(kFipsRoundKey[r]));
            for (int slot = 0; slot < 4; ++slot)
                EXPECT_EQ(c[slot], cell_le(kFipsRoundStart[r + 1]))
                    << "phase " << phase << " round " << r << " slot " << slot;
        }
    });
}

TEST(QUORIX_ROW_SUITE(Slice), AesRoundMatchesTableRound) {
    for_each_phase([](auto phase) {
        cell128 zero[4] = {};
        aes_round4<phase>(zero, cell128{3, 0});
        EXPECT_EQ(zero[2], (cell128{0x6363636363636360, 0x6363636363636363})) << phase;
        for (uint64_t seed = 1; seed <= 100; ++seed) {
            cell128 c[4], key[4];
            random_cells(c, seed);
            random_cells(key, seed + 1000);
            const cell128 k = seed % 3 == 0 ? key[0] : cell128{seed % 5, 0};  // full or mode-like
            cell128 want[4];
            for (int i = 0; i < 4; ++i) want[i] = ref::aesround(c[i], k);
            aes_round4<phase>(c, k);
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(c[i], want[i]) << "phase " << phase << " seed " << seed << " slot " << i;
        }
    });
}

template <uint64_t R, int J>
void double4(cell128 (&c)[4]) {
    at_phase<J>(c, J, [](Slice &s) { s = impl::gf128_double<R, J>(s); });
}

TEST(QUORIX_ROW_SUITE(Slice), DoublingEdgeCells) {
    for_each_phase([](auto phase) {
        for (const DoublingCase &e : kDoublingEdgeCases) {
            cell128 mc[4] = {e.in, {0, 0}, e.in, {~0ull, ~0ull}};
            cell128 md[4] = {{~0ull, ~0ull}, e.in, {0, 0}, e.in};
            double4<kReduceMC4, phase>(mc);
            double4<kReduceMD4, phase>(md);
            // Each slot on its own: the neighbours' top bits must not reach it.
            EXPECT_EQ(mc[0], e.mc4) << "phase " << phase << " " << e.in;
            EXPECT_EQ(mc[2], e.mc4) << "phase " << phase << " " << e.in;
            EXPECT_EQ(md[1], e.md4) << "phase " << phase << " " << e.in;
            EXPECT_EQ(md[3], e.md4) << "phase " << phase << " " << e.in;
        }
    });
}

TEST(QUORIX_ROW_SUITE(Slice), DoublingMatchesScalarOnRandomCells) {
    for_each_phase([](auto phase) {
        for (uint64_t seed = 1; seed <= 200; ++seed) {
            cell128 c[4], mc[4], md[4];
            random_cells(c, seed);
            for (int i = 0; i < 4; ++i) mc[i] = md[i] = c[i];
            double4<kReduceMC4, phase>(mc);
            double4<kReduceMD4, phase>(md);
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(mc[i], ref::gf128_mul_alpha_aa_MC4_st(c[i])) << phase << " " << c[i];
                ASSERT_EQ(md[i], ref::gf128_mul_alpha_aa_MD4_st(c[i])) << phase << " " << c[i];
            }
        }
    });
}

TEST(QUORIX_ROW_SUITE(Slice), SlotRotations) {
    cell128 c[4];
    random_cells(c, 7);
    const auto rotated = [&](auto rotate, int n) {
        Slice s = slice_of(c);
        rotate(s);
        cell128 out[4];
        cells_of(s, out);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(out[slot], c[(slot + n) % 4]) << "by " << n << ", slot " << slot;
    };
    rotated([](Slice &s) { impl::rotate_slots<1>(s); }, 1);
    rotated([](Slice &s) { impl::rotate_slots<2>(s); }, 2);
    rotated([](Slice &s) { impl::rotate_slots<3>(s); }, 3);
}

TEST(QUORIX_ROW_SUITE(Round), MatchesReferenceForEveryIndexAndKey) {
    // Every round index the constants table holds, the mode's keys and keys
    // with a high word, one to six rounds in a row (every phase, and the
    // phase going round).
    const Bytes r = random_bytes(256 * 16, 9);
    for (int index = 0; index < 16; ++index) {
        const int rounds = std::min(1 + index % 6, 16 - index);
        state_4x4 a;
        for (int i = 0; i < 16; ++i) a.cell[i] = cell_le(&r[256 * index + 16 * i]);
        state_4x4 b = a;
        const uint64_t key_low = index % 3 == 0 ? 0 : 0x0123456789abcdef * index;
        const uint64_t key_high = index % 2 == 0 ? 0 : 0xfedcba9876543210 ^ index;
        impl::permutation_p_4x4_st(&a, key_low, key_high, index, rounds);
        for (int k = 0; k < rounds; ++k)
            ref::permutation_p_4x4_st(&b, key_low, key_high, index + k);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(a.cell[i], b.cell[i])
                << "index " << index << " rounds " << rounds << " cell " << i;
    }
}

}  // namespace
}  // namespace quorix::test
