// Internal functions of the reference implementation, visible to the unit
// tests.  They have hidden visibility and are made local in Quorix_768.o, so
// only the C entry points leave the object.
#pragma once

#include <cstdint>

#include "quorix/crypt_hash.h"

namespace quorix::ref {

// One AES encryption round (SubBytes, ShiftRows, MixColumns, AddRoundKey).
cell128 aesround(const cell128 &in, const cell128 &key);
// Multiplication by alpha modulo the column and the diagonal polynomial.
cell128 gf128_mul_alpha_aa_MC4_st(const cell128 &c);
cell128 gf128_mul_alpha_aa_MD4_st(const cell128 &c);
// One round of the permutation P.
void permutation_p_4x4_st(state_4x4 *st, uint64_t key_low, uint64_t key_high, int index);

}  // namespace quorix::ref
