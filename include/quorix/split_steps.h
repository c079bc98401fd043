/*
 * The steps of Quorix_768 as separately callable functions (the `split`
 * implementation).  Each step below is one operation of the hash; Quorix_768
 * and CryptHash_768 of the split unit (declared in crypt_hash.h) are nothing
 * but sequences of these calls.
 *
 * This header compiles as C99 and as C++ (the functions have C linkage).
 *
 * Conventions:
 *  - A cell is a `cell128` (low 64-bit word first, words native integers;
 *    see crypt_hash.h).
 *    A cell passed by value travels as two uint64_t arguments, low word first;
 *    a cell returned by value is a `cell128`.
 *  - A state is a `state_4x4`: cell 4 * row + column at byte offset 16 * index.
 *    Functions taking a state update it in place.
 *  - No function requires any alignment of a state, a cell, a block or a
 *    buffer: every access is a byte copy.
 *  - No function allocates, keeps state between calls or checks its
 *    arguments: pointers must be valid for the sizes named below.
 *  - The T-table lookups are indexed by state bytes, so the steps are not
 *    constant-time.
 */
#ifndef QUORIX_SPLIT_STEPS_H
#define QUORIX_SPLIT_STEPS_H

#include <stdint.h>

#include "quorix/crypt_hash.h"

/* The library builds its own copy of these steps, with
 * QUORIX_SPLIT_STEPS_PRIVATE defined: there they have internal linkage (and
 * the tables are left undeclared, so their definitions are internal too),
 * and the library defines none of these names for a program to clash
 * with. */
#if defined(QUORIX_SPLIT_STEPS_PRIVATE)
#define QUORIX_SPLIT_STEP [[maybe_unused]] static
#else
#define QUORIX_SPLIT_STEP QUORIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The AES encryption round tables: entry x of TE0 holds, from its least to
 * its most significant byte, 2s, s, s, 3s with s = S(x) the AES S-box value
 * (products in GF(2^8)); TE1, TE2 and TE3 are TE0 rotated left by 8, 16 and
 * 24 bits. */
#if !defined(QUORIX_SPLIT_STEPS_PRIVATE)
QUORIX_API extern const uint32_t TE0[256];
QUORIX_API extern const uint32_t TE1[256];
QUORIX_API extern const uint32_t TE2[256];
QUORIX_API extern const uint32_t TE3[256];
#endif

/* The cell (low, high) times alpha in GF(2^128) modulo the column polynomial
 * x^128 + x^7 + x^2 + x + 1. */
QUORIX_SPLIT_STEP cell128 gf128_mul_alpha_aa_MC4_st(uint64_t low, uint64_t high);

/* The cell (low, high) times alpha in GF(2^128) modulo the diagonal
 * polynomial x^128 + x^29 + x^15 + x^2 + 1. */
QUORIX_SPLIT_STEP cell128 gf128_mul_alpha_aa_MD4_st(uint64_t low, uint64_t high);

/* The XOR of the cells (a_low, a_high) and (b_low, b_high). */
QUORIX_SPLIT_STEP cell128 xor128(uint64_t a_low, uint64_t a_high, uint64_t b_low, uint64_t b_high);

/* Sets both words of *cell to zero. */
QUORIX_SPLIT_STEP void zero128(cell128 *cell);

/* *out := one full AES encryption round (SubBytes, ShiftRows, MixColumns,
 * AddRoundKey) of *in under the round key *key, cell bytes taken as the AES
 * state in FIPS 197 input order.  All of *in is read before *out is written,
 * so *out may be *in. */
QUORIX_SPLIT_STEP void aesround(cell128 *out, const cell128 *in, const cell128 *key);

/* Step 1 of a round: every cell := aesround of itself under the round key
 * (key_low, key_high). */
QUORIX_SPLIT_STEP void subword_4x4_st(state_4x4 *state, uint64_t key_low, uint64_t key_high);

/* Step 2 of a round: each column (cells c, c + 4, c + 8, c + 12) := M times
 * the column, M the circulant matrix (2, 3, 1, 1) over GF(2^128) with the
 * column polynomial. */
QUORIX_SPLIT_STEP void mix_column_4x4_st(state_4x4 *state);

/* Step 3 of a round: XORs the round constants of round `index` into the low
 * words of cells 7, 11 and 15.  `index` must be 0 to 15 (the hash uses 0 to
 * 14); other values read outside the constant table. */
QUORIX_SPLIT_STEP void add_constant_4x4_st(state_4x4 *state, int32_t index);

/* Step 4 of a round: each diagonal ({0, 5, 10, 15}, {1, 6, 11, 12},
 * {2, 7, 8, 13}, {3, 4, 9, 14}, cells in row order) := M times the diagonal,
 * with the diagonal polynomial. */
QUORIX_SPLIT_STEP void mix_diagonal_4x4_st(state_4x4 *state);

/* One round of the permutation P: subword_4x4_st, mix_column_4x4_st,
 * add_constant_4x4_st(index), mix_diagonal_4x4_st, in this order.  `index`
 * as for add_constant_4x4_st. */
QUORIX_SPLIT_STEP void permutation_p_4x4_st(state_4x4 *state, uint64_t key_low, uint64_t key_high,
                                            int32_t index);

/* XORs the cell (low, high) into cells 0, 5, 10 and 15. */
QUORIX_SPLIT_STEP void absorb_message_4x4_st(state_4x4 *state, uint64_t low, uint64_t high);

/* XORs the 16-byte word k of the 64-byte `block` into cell 5k, k = 0 to 3. */
QUORIX_SPLIT_STEP void absorb_message2_4x4_st(state_4x4 *state, const unsigned char *block);

/* Writes the padding bit after bit `bitlen` - 1 of `buffer`: with p =
 * bitlen / 8 and r = bitlen mod 8, byte p becomes 0x80 when r = 0, and
 * otherwise keeps its r leading bits, gets the next bit set and the lower
 * bits cleared.  No other byte is touched, so `buffer` becomes a prepared
 * buffer for Quorix_768 only if every byte after p was zero beforehand.
 * `buffer` must have at least bitlen / 8 + 1 bytes. */
QUORIX_SPLIT_STEP void pad_message2(unsigned char *buffer, uint64_t bitlen);

#ifdef __cplusplus
}
#endif

#endif /* QUORIX_SPLIT_STEPS_H */
