// The round of P and the mode policy of the implementations that hold one
// cell per 128-bit vector register (aesni, armv8, vperm), written once over their
// cell operations.  The 16 cells are local vectors for the whole hash (the
// compiler keeps what fits in the registers and spills the rest); storing
// the state to the work area around each mixing step and reloading it made
// the AES-NI hash about 1.3x slower.
//
// `Ops` supplies, all always inlined:
//   using vec = ...;   one cell; using mask = ...;  a doubling's constant
//   vec load_cell(const cell128 *);  void store_cell(cell128 *, vec);
//   vec load_bytes(const uint8_t *); void store_bytes(uint8_t *, vec);
//   vec zerov(); vec xorv(vec, vec); vec low_lane(uint64_t);
//   vec aes_round(vec cell, vec key);   one full AES encryption round
//   mask doubling_mask(uint64_t reduction); vec gf128_double(vec, mask);
//
// Everything has internal linkage and is instantiated in each
// implementation's own unit, built with that unit's instruction-set flags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/always_inline.hpp"
#include "common/circulant_mix.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/crypt_hash.h"

namespace quorix {
namespace {

template <class Ops>
struct VectorCells {
    using vec = typename Ops::vec;
    using mask = typename Ops::mask;
    struct State {
        vec c[16];
    };

    // (a0, a1, a2, a3) := M (a0, a1, a2, a3) with M the circulant (2, 3, 1, 1),
    // in the three-doubling form of common/circulant_mix.hpp.
    QUORIX_ALWAYS_INLINE static void mix4(vec &a0, vec &a1, vec &a2, vec &a3, mask m) {
        mix_circulant(a0, a1, a2, a3, [m](vec x) { return Ops::gf128_double(x, m); });
    }

    QUORIX_ALWAYS_INLINE static void subword_4x4_st(State &s, vec key) {
        for (vec &cell : s.c) cell = Ops::aes_round(cell, key);
    }

    QUORIX_ALWAYS_INLINE static void mix_column_4x4_st(State &s) {
        const mask m = Ops::doubling_mask(kReduceMC4);
        for (int c = 0; c < 4; ++c) mix4(s.c[c], s.c[c + 4], s.c[c + 8], s.c[c + 12], m);
    }

    // Round index i adds the Fibonacci triple 3i .. 3i + 2 to the low words
    // of cells 7, 11 and 15.
    QUORIX_ALWAYS_INLINE static void add_constant_4x4_st(State &s, int index) {
        const uint64_t *constants = &Fibonacci_4x4[3 * static_cast<std::size_t>(index)];
        s.c[7] = Ops::xorv(s.c[7], Ops::low_lane(constants[0]));
        s.c[11] = Ops::xorv(s.c[11], Ops::low_lane(constants[1]));
        s.c[15] = Ops::xorv(s.c[15], Ops::low_lane(constants[2]));
    }

    QUORIX_ALWAYS_INLINE static void mix_diagonal_4x4_st(State &s) {
        const mask m = Ops::doubling_mask(kReduceMD4);
        mix4(s.c[0], s.c[5], s.c[10], s.c[15], m);
        mix4(s.c[1], s.c[6], s.c[11], s.c[12], m);
        mix4(s.c[2], s.c[7], s.c[8], s.c[13], m);
        mix4(s.c[3], s.c[4], s.c[9], s.c[14], m);
    }

    // ------------------------------------------------ the mode's policy
    QUORIX_ALWAYS_INLINE static State load(state_4x4 *cells) {
        State s;
        for (int i = 0; i < 16; ++i) s.c[i] = Ops::load_cell(&cells->cell[i]);
        return s;
    }
    QUORIX_ALWAYS_INLINE static void absorb(State &s, const uint8_t *block) {
        for (int k = 0; k < 4; ++k)
            s.c[5 * k] = Ops::xorv(s.c[5 * k], Ops::load_bytes(block + 16 * k));
    }
    template <RoundKey K>
    QUORIX_ALWAYS_INLINE static void round(State &s, int index) {
        subword_4x4_st(s, Ops::low_lane(kRoundKeyLow<K>));
        mix_column_4x4_st(s);
        add_constant_4x4_st(s, index);
        mix_diagonal_4x4_st(s);
    }
    QUORIX_ALWAYS_INLINE static void inject_length(State &s, uint64_t bits) {
        const vec length = Ops::low_lane(bits);
        for (int k = 0; k < 4; ++k) s.c[5 * k] = Ops::xorv(s.c[5 * k], length);
    }
    QUORIX_ALWAYS_INLINE static void store(State &s, state_4x4 *work) {
        for (int i = 0; i < 16; ++i) Ops::store_cell(&work->cell[i], s.c[i]);
    }
    QUORIX_ALWAYS_INLINE static void zero_word(uint8_t *word) {
        Ops::store_bytes(word, Ops::zerov());
    }
};

}  // namespace
}  // namespace quorix
