// Portable reference implementation of Quorix_768: scalar, table-driven AES
// round, the four steps of a round fused into one function.
//
// The T-table lookups are indexed by state bytes, so this code is not
// constant-time.  That is accepted here: the reference exists to be read and
// checked against, not to hash secrets on shared hardware.
#include <cstring>

#include "common/byte_order.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "ref/quorix_ref_internal.hpp"

namespace quorix::ref {
namespace {

struct Cell {
    uint64_t lo, hi;
};

const TTable &TE0 = kTe[0];
const TTable &TE1 = kTe[1];
const TTable &TE2 = kTe[2];
const TTable &TE3 = kTe[3];

// The reduction operand of a doubling, looked up by the top bit of the cell
// so that the doubling has no branch.
constexpr uint64_t reduction_table_1_MC4[2] = {0, kReduceMC4};
constexpr uint64_t reduction_table_1_MD4[2] = {0, kReduceMD4};

inline uint32_t byte_of(const Cell &c, int i) {
    return static_cast<uint32_t>((i < 8 ? c.lo >> (8 * i) : c.hi >> (8 * (i - 8))) & 0xff);
}

// One full AES encryption round (SubBytes, ShiftRows, MixColumns,
// AddRoundKey) of the cell under the key words k[0..3].
inline Cell aesround(const Cell &x, const uint32_t k[4]) {
    const uint32_t w0 =
        TE0[byte_of(x, 0)] ^ TE1[byte_of(x, 5)] ^ TE2[byte_of(x, 10)] ^ TE3[byte_of(x, 15)] ^ k[0];
    const uint32_t w1 =
        TE0[byte_of(x, 4)] ^ TE1[byte_of(x, 9)] ^ TE2[byte_of(x, 14)] ^ TE3[byte_of(x, 3)] ^ k[1];
    const uint32_t w2 =
        TE0[byte_of(x, 8)] ^ TE1[byte_of(x, 13)] ^ TE2[byte_of(x, 2)] ^ TE3[byte_of(x, 7)] ^ k[2];
    const uint32_t w3 =
        TE0[byte_of(x, 12)] ^ TE1[byte_of(x, 1)] ^ TE2[byte_of(x, 6)] ^ TE3[byte_of(x, 11)] ^ k[3];
    return {w0 | static_cast<uint64_t>(w1) << 32, w2 | static_cast<uint64_t>(w3) << 32};
}

// Multiplication by alpha in GF(2^128) modulo the polynomial whose low terms
// are entry 1 of `reduction`.
inline Cell gf128_mul_alpha(const Cell &c, const uint64_t reduction[2]) {
    return {(c.lo << 1) ^ reduction[c.hi >> 63], (c.hi << 1) | (c.lo >> 63)};
}

inline Cell operator^(const Cell &a, const Cell &b) { return {a.lo ^ b.lo, a.hi ^ b.hi}; }

// (a0, a1, a2, a3) := M (a0, a1, a2, a3) with M the circulant (2, 3, 1, 1).
// With s = a0 ^ a1 ^ a2 ^ a3, row j is s ^ a_j ^ 2a_j ^ 2a_(j+1).
inline void mix4(Cell &a0, Cell &a1, Cell &a2, Cell &a3, const uint64_t reduction[2]) {
    const Cell s = a0 ^ a1 ^ a2 ^ a3;
    const Cell d0 = gf128_mul_alpha(a0, reduction), d1 = gf128_mul_alpha(a1, reduction);
    const Cell d2 = gf128_mul_alpha(a2, reduction), d3 = gf128_mul_alpha(a3, reduction);
    a0 = s ^ a0 ^ d0 ^ d1;
    a1 = s ^ a1 ^ d1 ^ d2;
    a2 = s ^ a2 ^ d2 ^ d3;
    a3 = s ^ a3 ^ d3 ^ d0;
}

}  // namespace

// One round of the permutation P: AES round on every cell, column mixing,
// round constants into column 3, diagonal mixing.
void permutation_p_4x4_st(state_4x4 *st, uint64_t key_low, uint64_t key_high, int index) {
    const uint32_t k[4] = {static_cast<uint32_t>(key_low), static_cast<uint32_t>(key_low >> 32),
                           static_cast<uint32_t>(key_high), static_cast<uint32_t>(key_high >> 32)};
    Cell t[16];
    for (int i = 0; i < 16; ++i) t[i] = aesround(Cell{st->cell[i].low, st->cell[i].high}, k);

    for (int c = 0; c < 4; ++c) mix4(t[c], t[c + 4], t[c + 8], t[c + 12], reduction_table_1_MC4);

    const uint64_t *constants = &Fibonacci_4x4[3 * static_cast<int64_t>(index)];
    t[7].lo ^= constants[0];
    t[11].lo ^= constants[1];
    t[15].lo ^= constants[2];

    mix4(t[0], t[5], t[10], t[15], reduction_table_1_MD4);
    mix4(t[1], t[6], t[11], t[12], reduction_table_1_MD4);
    mix4(t[2], t[7], t[8], t[13], reduction_table_1_MD4);
    mix4(t[3], t[4], t[9], t[14], reduction_table_1_MD4);

    for (int i = 0; i < 16; ++i) st->cell[i] = cell128{t[i].lo, t[i].hi};
}

cell128 aesround(const cell128 &in, const cell128 &key) {
    const uint32_t k[4] = {static_cast<uint32_t>(key.low), static_cast<uint32_t>(key.low >> 32),
                           static_cast<uint32_t>(key.high), static_cast<uint32_t>(key.high >> 32)};
    const Cell out = aesround(Cell{in.low, in.high}, k);
    return {out.lo, out.hi};
}

cell128 gf128_mul_alpha_aa_MC4_st(const cell128 &c) {
    const Cell d = gf128_mul_alpha(Cell{c.low, c.high}, reduction_table_1_MC4);
    return {d.lo, d.hi};
}

cell128 gf128_mul_alpha_aa_MD4_st(const cell128 &c) {
    const Cell d = gf128_mul_alpha(Cell{c.low, c.high}, reduction_table_1_MD4);
    return {d.lo, d.hi};
}

namespace {

struct RefPolicy : StateInPlace {
    static void absorb(State &s, const uint8_t *block) {
        for (int k = 0; k < 4; ++k) {
            s->cell[5 * k].low ^= load_le64(block + 16 * k);
            s->cell[5 * k].high ^= load_le64(block + 16 * k + 8);
        }
    }
    template <RoundKey K>
    static void round(State &s, int index) {
        permutation_p_4x4_st(s, kRoundKeyLow<K>, 0, index);
    }
    static void inject_length(State &s, uint64_t bits) {
        for (int k = 0; k < 4; ++k) s->cell[5 * k].low ^= bits;
    }
};

}  // namespace

QUORIX_DEFINE_MODE_ENTRIES(RefPolicy, )

// T-table lookups indexed by state bytes: the library runs it when it is
// named, and otherwise only where no other implementation runs at all.
QUORIX_DEFINE_IMPLEMENTATION(ref, .needs = 0, .constant_time = false, .chosen_by_default = false,
                             .preference = 0)

}  // namespace quorix::ref
