// ARMv8 implementation of Quorix_768: the AES round of every cell is AESE
// (with a zero key) and AESMC from the Cryptography Extensions, and the cell
// arithmetic runs on 128-bit NEON registers.  AArch64 has 32 of them, so the
// 16 cells stay in registers for the whole hash.
//
// Built with the Cryptography Extensions (-march=armv8-a+crypto) only; the
// rest is baseline AArch64 (NEON is part of it).  Branch-free and free of
// table lookups.
#include "armv8/armv8_cell.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"

namespace quorix::armv8 {
namespace {

struct Cells {
    vec c[16];
};

// (a0, a1, a2, a3) := M (a0, a1, a2, a3) with M the circulant (2, 3, 1, 1),
// in the form with three doublings (see the AES-NI implementation): with
// t_j = a_j ^ a_(j+1) and d_j = 2t_j,
//   new a0 = a1 ^ t2 ^ d0           new a1 = a0 ^ t2 ^ d1
//   new a2 = a3 ^ t0 ^ d2           new a3 = new a2 ^ (t2 ^ d0 ^ d1)
QUORIX_ARMV8_INLINE void mix4(vec &a0, vec &a1, vec &a2, vec &a3, uint64x2_t mask) {
    const vec t0 = xorv(a0, a1), t1 = xorv(a1, a2), t2 = xorv(a2, a3);
    const vec d0 = gf128_double(t0, mask), d1 = gf128_double(t1, mask);
    const vec d2 = gf128_double(t2, mask);
    const vec t2d0 = xorv(t2, d0);
    const vec n0 = xorv(a1, t2d0);
    const vec n1 = xorv(a0, t2, d1);
    const vec n2 = xorv(a3, t0, d2);
    const vec n3 = xorv(n2, t2d0, d1);
    a0 = n0;
    a1 = n1;
    a2 = n2;
    a3 = n3;
}

QUORIX_ARMV8_INLINE void subword_4x4_st(Cells &s, vec key) {
    for (vec &cell : s.c) cell = aes_round(cell, key);
}

QUORIX_ARMV8_INLINE void mix_column_4x4_st(Cells &s) {
    const uint64x2_t mask = doubling_mask(kReduceMC4);
    for (int c = 0; c < 4; ++c) mix4(s.c[c], s.c[c + 4], s.c[c + 8], s.c[c + 12], mask);
}

// Round index i adds the Fibonacci triple 3i .. 3i + 2 to the low words of
// cells 7, 11 and 15.
QUORIX_ARMV8_INLINE void add_constant_4x4_st(Cells &s, int index) {
    const uint64_t *constants = &Fibonacci_4x4[3 * static_cast<std::size_t>(index)];
    s.c[7] = xorv(s.c[7], low_lane(constants[0]));
    s.c[11] = xorv(s.c[11], low_lane(constants[1]));
    s.c[15] = xorv(s.c[15], low_lane(constants[2]));
}

QUORIX_ARMV8_INLINE void mix_diagonal_4x4_st(Cells &s) {
    const uint64x2_t mask = doubling_mask(kReduceMD4);
    mix4(s.c[0], s.c[5], s.c[10], s.c[15], mask);
    mix4(s.c[1], s.c[6], s.c[11], s.c[12], mask);
    mix4(s.c[2], s.c[7], s.c[8], s.c[13], mask);
    mix4(s.c[3], s.c[4], s.c[9], s.c[14], mask);
}

QUORIX_ARMV8_INLINE void permutation_p_4x4_st(Cells &s, vec key, int index) {
    subword_4x4_st(s, key);
    mix_column_4x4_st(s);
    add_constant_4x4_st(s, index);
    mix_diagonal_4x4_st(s);
}

struct Armv8Policy {
    using State = Cells;
    QUORIX_ARMV8_INLINE static State load(state_4x4 *cells) {
        Cells s;
        for (int i = 0; i < 16; ++i) s.c[i] = load_cell(&cells->cell[i]);
        return s;
    }
    QUORIX_ARMV8_INLINE static void absorb(State &s, const uint8_t *block) {
        for (int k = 0; k < 4; ++k) s.c[5 * k] = xorv(s.c[5 * k], load_bytes(block + 16 * k));
    }
    QUORIX_ARMV8_INLINE static void round(State &s, uint64_t key_low, int index) {
        permutation_p_4x4_st(s, low_lane(key_low), index);
    }
    QUORIX_ARMV8_INLINE static void inject_length(State &s, uint64_t bits) {
        const vec length = low_lane(bits);
        for (int k = 0; k < 4; ++k) s.c[5 * k] = xorv(s.c[5 * k], length);
    }
    QUORIX_ARMV8_INLINE static void store(State &s, state_4x4 *work) {
        for (int i = 0; i < 16; ++i) store_cell(&work->cell[i], s.c[i]);
    }
    QUORIX_ARMV8_INLINE static void zero_word(uint8_t *word) { store_bytes(word, zerov()); }
};

}  // namespace

// Flattened so that the cells stay in registers across the round loops.
QUORIX_DEFINE_MODE_ENTRIES(Armv8Policy, [[gnu::flatten]])

}  // namespace quorix::armv8
