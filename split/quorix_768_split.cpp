// Split-function implementation of Quorix_768: the same scalar, table-driven
// hash as the reference, but every step is its own exported C function, and
// the mode is a policy of the shared mode template that does nothing but call
// those steps.
//
// Cells and states are reached only through byte copies, so no step needs
// any alignment of what it is given.  The T-table lookups are indexed by
// state bytes: this code is not constant-time.
#include <cstring>

#include "common/byte_order.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/split_steps.h"

// ------------------------------------------------------------ T-tables
// The exported tables are filled from the shared constexpr tables, one entry
// per index, so there is a single definition of their contents.
#define QUORIX_TE_4(t, i) \
    quorix::kTe[t][(i)], quorix::kTe[t][(i) + 1], quorix::kTe[t][(i) + 2], quorix::kTe[t][(i) + 3]
#define QUORIX_TE_16(t, i) \
    QUORIX_TE_4(t, i), QUORIX_TE_4(t, (i) + 4), QUORIX_TE_4(t, (i) + 8), QUORIX_TE_4(t, (i) + 12)
#define QUORIX_TE_64(t, i)                                                    \
    QUORIX_TE_16(t, i), QUORIX_TE_16(t, (i) + 16), QUORIX_TE_16(t, (i) + 32), \
        QUORIX_TE_16(t, (i) + 48)
#define QUORIX_TE_256(t) \
    QUORIX_TE_64(t, 0), QUORIX_TE_64(t, 64), QUORIX_TE_64(t, 128), QUORIX_TE_64(t, 192)

const uint32_t TE0[256] = {QUORIX_TE_256(0)};
const uint32_t TE1[256] = {QUORIX_TE_256(1)};
const uint32_t TE2[256] = {QUORIX_TE_256(2)};
const uint32_t TE3[256] = {QUORIX_TE_256(3)};

#undef QUORIX_TE_256
#undef QUORIX_TE_64
#undef QUORIX_TE_16
#undef QUORIX_TE_4

namespace {

using quorix::kReduceMC4;
using quorix::kReduceMD4;

// Cell i of a state that may sit at any address.
inline cell128 load_cell(const state_4x4 *st, int i) {
    cell128 c;
    std::memcpy(&c, reinterpret_cast<const unsigned char *>(st) + 16 * i, sizeof c);
    return c;
}

inline void store_cell(state_4x4 *st, int i, const cell128 &c) {
    std::memcpy(reinterpret_cast<unsigned char *>(st) + 16 * i, &c, sizeof c);
}

inline cell128 operator^(const cell128 &a, const cell128 &b) {
    return {a.low ^ b.low, a.high ^ b.high};
}

// Multiplication by alpha modulo x^128 + (the low terms R).  The sign mask of
// the high word selects R without a branch or a table lookup.
template <uint64_t R>
inline cell128 times_alpha(uint64_t low, uint64_t high) {
    const uint64_t mask = static_cast<uint64_t>(static_cast<int64_t>(high) >> 63);
    return {(low << 1) ^ (R & mask), (high << 1) | (low >> 63)};
}

// The four cells i0..i3 of a column or diagonal := M (a0, a1, a2, a3) with M
// the circulant (2, 3, 1, 1).  Row j is 2a_j ^ 3a_(j+1) ^ a_(j+2) ^ a_(j+3),
// i.e. s ^ a_j ^ 2a_j ^ 2a_(j+1) with s the XOR of all four cells.
template <uint64_t R>
inline void mix4(state_4x4 *st, int i0, int i1, int i2, int i3) {
    const cell128 a[4] = {load_cell(st, i0), load_cell(st, i1), load_cell(st, i2),
                          load_cell(st, i3)};
    cell128 d[4];
    for (int k = 0; k < 4; ++k) d[k] = times_alpha<R>(a[k].low, a[k].high);
    const cell128 s = a[0] ^ a[1] ^ a[2] ^ a[3];
    store_cell(st, i0, s ^ a[0] ^ d[0] ^ d[1]);
    store_cell(st, i1, s ^ a[1] ^ d[1] ^ d[2]);
    store_cell(st, i2, s ^ a[2] ^ d[2] ^ d[3]);
    store_cell(st, i3, s ^ a[3] ^ d[3] ^ d[0]);
}

inline uint32_t byte_at(const uint64_t w[2], int i) {
    return static_cast<uint32_t>((w[i >> 3] >> (8 * (i & 7))) & 0xff);
}

}  // namespace

// ------------------------------------------------------ Cell operations

cell128 gf128_mul_alpha_aa_MC4_st(uint64_t low, uint64_t high) {
    return times_alpha<kReduceMC4>(low, high);
}

cell128 gf128_mul_alpha_aa_MD4_st(uint64_t low, uint64_t high) {
    return times_alpha<kReduceMD4>(low, high);
}

cell128 xor128(uint64_t a_low, uint64_t a_high, uint64_t b_low, uint64_t b_high) {
    return {a_low ^ b_low, a_high ^ b_high};
}

void zero128(cell128 *cell) { std::memset(cell, 0, sizeof *cell); }

// Output word c is TE0[b(4c)] ^ TE1[b(4c+5)] ^ TE2[b(4c+10)] ^ TE3[b(4c+15)]
// (indices mod 16) ^ key word c.  The whole input is read before anything is
// stored, so the output may overlap the input.
void aesround(cell128 *out, const cell128 *in, const cell128 *key) {
    uint64_t x[2], k[2];
    std::memcpy(x, in, sizeof x);
    std::memcpy(k, key, sizeof k);
    const uint32_t w0 = TE0[byte_at(x, 0)] ^ TE1[byte_at(x, 5)] ^ TE2[byte_at(x, 10)] ^
                        TE3[byte_at(x, 15)] ^ static_cast<uint32_t>(k[0]);
    const uint32_t w1 = TE0[byte_at(x, 4)] ^ TE1[byte_at(x, 9)] ^ TE2[byte_at(x, 14)] ^
                        TE3[byte_at(x, 3)] ^ static_cast<uint32_t>(k[0] >> 32);
    const uint32_t w2 = TE0[byte_at(x, 8)] ^ TE1[byte_at(x, 13)] ^ TE2[byte_at(x, 2)] ^
                        TE3[byte_at(x, 7)] ^ static_cast<uint32_t>(k[1]);
    const uint32_t w3 = TE0[byte_at(x, 12)] ^ TE1[byte_at(x, 1)] ^ TE2[byte_at(x, 6)] ^
                        TE3[byte_at(x, 11)] ^ static_cast<uint32_t>(k[1] >> 32);
    const uint64_t y[2] = {w0 | static_cast<uint64_t>(w1) << 32, w2 | static_cast<uint64_t>(w3)
                                                                          << 32};
    std::memcpy(out, y, sizeof y);
}

// ------------------------------------------------------- Round steps

void subword_4x4_st(state_4x4 *state, uint64_t key_low, uint64_t key_high) {
    const cell128 key = {key_low, key_high};
    for (int i = 0; i < 16; ++i) {
        cell128 in = load_cell(state, i), out;
        aesround(&out, &in, &key);
        store_cell(state, i, out);
    }
}

void mix_column_4x4_st(state_4x4 *state) {
    for (int c = 0; c < 4; ++c) mix4<kReduceMC4>(state, c, c + 4, c + 8, c + 12);
}

void add_constant_4x4_st(state_4x4 *state, int32_t index) {
    const uint64_t *constants = &quorix::Fibonacci_4x4[3 * static_cast<int64_t>(index)];
    static constexpr int kCells[3] = {7, 11, 15};
    for (int k = 0; k < 3; ++k) {
        cell128 c = load_cell(state, kCells[k]);
        c.low ^= constants[k];
        store_cell(state, kCells[k], c);
    }
}

void mix_diagonal_4x4_st(state_4x4 *state) {
    mix4<kReduceMD4>(state, 0, 5, 10, 15);
    mix4<kReduceMD4>(state, 1, 6, 11, 12);
    mix4<kReduceMD4>(state, 2, 7, 8, 13);
    mix4<kReduceMD4>(state, 3, 4, 9, 14);
}

void permutation_p_4x4_st(state_4x4 *state, uint64_t key_low, uint64_t key_high, int32_t index) {
    subword_4x4_st(state, key_low, key_high);
    mix_column_4x4_st(state);
    add_constant_4x4_st(state, index);
    mix_diagonal_4x4_st(state);
}

// ---------------------------------------------------------- Absorbing

void absorb_message_4x4_st(state_4x4 *state, uint64_t low, uint64_t high) {
    for (int k = 0; k < 4; ++k)
        store_cell(state, 5 * k, load_cell(state, 5 * k) ^ cell128{low, high});
}

void absorb_message2_4x4_st(state_4x4 *state, const unsigned char *block) {
    for (int k = 0; k < 4; ++k) {
        const cell128 w = {quorix::load_le64(block + 16 * k),
                           quorix::load_le64(block + 16 * k + 8)};
        store_cell(state, 5 * k, load_cell(state, 5 * k) ^ w);
    }
}

// ------------------------------------------------------------ Padding
// Both padding functions are the preparation's own padding code, so they
// cannot disagree with each other or with what CryptHash_768 writes.
// pad_message is kept file-local and is not called by the hash.
namespace {
[[maybe_unused]] void pad_message(unsigned char *buffer, uint64_t bitlen) {
    quorix::write_padding_bit(buffer, bitlen);
}
}  // namespace

void pad_message2(unsigned char *buffer, uint64_t bitlen) {
    quorix::write_padding_bit(buffer, bitlen);
}

// --------------------------------------------------------------- Mode

namespace quorix::split {
namespace {

// The mode as the plain sequence of exported step calls on the caller's state.
struct SplitPolicy : StateInPlace {
    static void absorb(State &s, const uint8_t *block) { absorb_message2_4x4_st(s, block); }
    template <quorix::RoundKey K>
    static void round(State &s, int index) {
        permutation_p_4x4_st(s, quorix::kRoundKeyLow<K>, 0, index);
    }
    static void inject_length(State &s, uint64_t bits) { absorb_message_4x4_st(s, bits, 0); }
    // The block buffer is an unsigned char array, which provides storage for
    // the cell written here.
    static void zero_word(uint8_t *word) { zero128(reinterpret_cast<cell128 *>(word)); }
};

}  // namespace

QUORIX_DEFINE_MODE_ENTRIES(SplitPolicy, )

// There to be named and stepped through, never chosen by itself.
QUORIX_DEFINE_IMPLEMENTATION(split, .needs = 0, .constant_time = false, .chosen_by_default = false,
                             .preference = 0)

}  // namespace quorix::split
