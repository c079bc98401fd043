// The round of P and the mode policy of the implementations that hold the
// state as four rows of four cells, a row in one 512-bit register (vaes) or
// in two 256-bit ones (vaes256), written once over their row operations.
// The rows stay in registers for a whole call: load and store move them once
// per call, never per block.  The round constants ride in the AES keys of
// column 3 (common/folded_round_keys.hpp), so a round is the AES rounds, the
// column mixing, and the diagonal mixing between two moves of the rows.
//
// The column mixing works lane by lane on the rows as they are: lane c of
// the four rows is column c, row 0 first.  For the diagonal mixing, row r is
// rotated so that its lane j holds column (j + r + 1) mod 4: lane j of the
// four rows is then diagonal j + 1, row 0 first.  Row 3 needs no rotation in
// this layout, which is why each mixing computes that row last.
//
// `Ops` supplies, all always inlined:
//   using Row = ...;    the four cells of one row, column c in lane c, each
//                       lane in the cell's own byte order
//   using mask = ...;   a doubling's constant
//   using Keys = ...;   what the AES rounds of one round read
//   Row load_row(const cell128 *cells); void store_row(cell128 *cells, Row);
//                       the four cells from and to memory
//   template <RoundKey K> Keys keys(int index);   round `index` under key K
//   Row aes_round_row(Row, const Keys &, int r);  the AES round of row r
//   mask doubling_mask(uint64_t reduction);
//   void mix4(Row &, Row &, Row &, Row &, mask);  M = circ(2, 3, 1, 1) on
//                       four rows, lane by lane
//   template <int Columns> Row rotate(Row);       lane j := lane (j + Columns)
//                                                 mod 4, for Columns 1 to 3
//   void absorb(Row (&rows)[4], const uint8_t *block);  word k into cell 5k
//   void inject_length(Row (&rows)[4], uint64_t bits);  bits into the low
//                       words of cells 0, 5, 10 and 15
//
// Every access names its row, with no loop over the rows, so that the
// compiler keeps the registers out of memory at any optimisation level.
// Everything has internal linkage and is instantiated in each
// implementation's own unit, built with that unit's instruction-set flags.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/always_inline.hpp"
#include "common/quorix_tables.hpp"
#include "quorix/crypt_hash.h"

namespace quorix {
namespace {

template <class Ops>
struct VectorRows {
    using Row = typename Ops::Row;
    using Keys = typename Ops::Keys;
    struct State {
        Row row[4];
    };

    // One round of P under the AES keys `keys` (a round key with its round
    // index's folded constants).
    QUORIX_ALWAYS_INLINE static void permutation_p_4x4_st(State &s, const Keys &keys) {
        Row a0 = Ops::aes_round_row(s.row[0], keys, 0);
        Row a1 = Ops::aes_round_row(s.row[1], keys, 1);
        Row a2 = Ops::aes_round_row(s.row[2], keys, 2);
        Row a3 = Ops::aes_round_row(s.row[3], keys, 3);
        Ops::mix4(a0, a1, a2, a3, Ops::doubling_mask(kReduceMC4));  // columns (constants included)
        a0 = Ops::template rotate<1>(a0);
        a1 = Ops::template rotate<2>(a1);
        a2 = Ops::template rotate<3>(a2);
        Ops::mix4(a0, a1, a2, a3, Ops::doubling_mask(kReduceMD4));  // diagonals
        s.row[0] = Ops::template rotate<3>(a0);
        s.row[1] = Ops::template rotate<2>(a1);
        s.row[2] = Ops::template rotate<1>(a2);
        s.row[3] = a3;
    }

    // ------------------------------------------------ the mode's policy
    QUORIX_ALWAYS_INLINE static State load(const state_4x4 *cells) {
        return {{Ops::load_row(&cells->cell[0]), Ops::load_row(&cells->cell[4]),
                 Ops::load_row(&cells->cell[8]), Ops::load_row(&cells->cell[12])}};
    }
    QUORIX_ALWAYS_INLINE static void store(const State &s, state_4x4 *cells) {
        Ops::store_row(&cells->cell[0], s.row[0]);
        Ops::store_row(&cells->cell[4], s.row[1]);
        Ops::store_row(&cells->cell[8], s.row[2]);
        Ops::store_row(&cells->cell[12], s.row[3]);
    }
    QUORIX_ALWAYS_INLINE static void absorb(State &s, const uint8_t *block) {
        Ops::absorb(s.row, block);
    }
    template <RoundKey K>
    QUORIX_ALWAYS_INLINE static void round(State &s, int index) {
        permutation_p_4x4_st(s, Ops::template keys<K>(index));
    }
    QUORIX_ALWAYS_INLINE static void inject_length(State &s, uint64_t bits) {
        Ops::inject_length(s.row, bits);
    }
    // A block word is one cell's 16 bytes.
    QUORIX_ALWAYS_INLINE static void zero_word(uint8_t *word) {
        std::memset(word, 0, sizeof(cell128));
    }
};

}  // namespace
}  // namespace quorix
