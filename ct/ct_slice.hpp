// Bitsliced cell arithmetic of the constant-time implementation: four cells
// at a time in eight 64-bit words, with nothing but AND, XOR, OR, shifts and
// rotations by constant amounts.  No table is indexed and no branch is taken
// on a cell's contents, so the time and the memory addresses do not depend on
// the message.
//
// A slice holds four cells, in slots 0 to 3.  Word b of a slice holds bit b
// of every byte of the four cells; within the word, AES byte k of the cell
// in slot s (row k mod 4, column k / 4 of the AES state) is at bit
//
//     16 * (k mod 4) + 4 * (k / 4) + s
//
// (at phase 0; the rounds add a column shift per row, see "phases" below).
// Each 16-bit quarter of a word is one AES row, each nibble one AES column of
// that row across the four slots.  This places what the round moves around
// where one or a few word operations reach it:
//   - the AES MixColumns takes the next row by a rotation by 16 bits;
//   - multiplication by alpha moves the bits up by one, which is only a
//     renaming of the words, except for bit 7 of every byte, which moves to
//     bit 0 of the next byte: one word is rotated by one byte position;
//   - the four slots of a nibble rotate by shifts within the nibble.
//
// A cell is read from its two native 64-bit words, byte k being bits
// 8 * (k mod 8) up of word k / 8, with shifts only: the layout is the same on
// hosts of either byte order.
//
// Internal to the ct unit and its unit test.  Everything has internal linkage.
#pragma once

#include <cstdint>
#include <utility>

#include "common/always_inline.hpp"

namespace quorix::ct {
namespace {

struct Slice {
    uint64_t w[8];
};

// Every slot of one nibble bit pattern, and every position of one slot.
constexpr uint64_t kSlot0 = 0x1111111111111111;
constexpr uint64_t slot_mask(int slot) { return kSlot0 << slot; }

// ------------------------------------------------------------ conversion
// Bytes 0 to 3 of v to bytes 0, 2, 4, 6, and back.
constexpr uint64_t spread_bytes(uint64_t v) {
    v = (v | v << 16) & 0x0000FFFF0000FFFF;
    return (v | v << 8) & 0x00FF00FF00FF00FF;
}
constexpr uint64_t gather_bytes(uint64_t v) {
    v &= 0x00FF00FF00FF00FF;
    v = (v | v >> 8) & 0x0000FFFF0000FFFF;
    return (v | v >> 16) & 0x00000000FFFFFFFF;
}

// Exchanges the bits of a selected by `mask` with the bits of b selected by
// mask << shift.
QUORIX_ALWAYS_INLINE constexpr void swap_bits(uint64_t &a, uint64_t &b, int shift, uint64_t mask) {
    const uint64_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

// Transposes the eight 8 x 8 bit matrices formed by byte m of the eight words:
// afterwards bit i of byte m of word j is what bit j of byte m of word i was.
// Its own inverse.
QUORIX_ALWAYS_INLINE constexpr void transpose8(uint64_t x[8]) {
    for (int i = 0; i < 4; ++i) swap_bits(x[i], x[i + 4], 4, 0x0F0F0F0F0F0F0F0F);
    for (int i : {0, 1, 4, 5}) swap_bits(x[i], x[i + 2], 2, 0x3333333333333333);
    for (int i : {0, 2, 4, 6}) swap_bits(x[i], x[i + 1], 1, 0x5555555555555555);
}

// Four cells ({low, high} each, slots 0 to 3) into a slice.  After the
// transposition, bit i of byte m of word b is bit b of byte m of x[i]; with
// m = 2 * row + column / 2 and i = 4 * (column mod 2) + slot that is the
// layout above, so x[4h + s] interleaves the bytes of 32-bit half h of the
// low and the high word of slot s.
QUORIX_ALWAYS_INLINE constexpr Slice to_slice(const uint64_t (&cells)[4][2]) {
    Slice out{};
    for (int h = 0; h < 2; ++h)
        for (int s = 0; s < 4; ++s)
            out.w[4 * h + s] = spread_bytes((cells[s][0] >> 32 * h) & 0xFFFFFFFF) |
                               spread_bytes((cells[s][1] >> 32 * h) & 0xFFFFFFFF) << 8;
    transpose8(out.w);
    return out;
}

QUORIX_ALWAYS_INLINE constexpr void from_slice(Slice x, uint64_t (&cells)[4][2]) {
    transpose8(x.w);
    for (int s = 0; s < 4; ++s) {
        cells[s][0] = gather_bytes(x.w[s]) | gather_bytes(x.w[4 + s]) << 32;
        cells[s][1] = gather_bytes(x.w[s] >> 8) | gather_bytes(x.w[4 + s] >> 8) << 32;
    }
}

// ------------------------------------------------------------- AES round
// The AES S-box without its affine constant 0x63 (added together with the
// round key), as a circuit of 32 AND and 83 XOR gates over the eight bits:
// a linear layer, the inversion in GF(2^8) through GF(2^4), and a linear
// layer back.
QUORIX_ALWAYS_INLINE void sub_bytes_without_constant(Slice &q) {
    const uint64_t x0 = q.w[7], x1 = q.w[6], x2 = q.w[5], x3 = q.w[4];
    const uint64_t x4 = q.w[3], x5 = q.w[2], x6 = q.w[1], x7 = q.w[0];

    const uint64_t y14 = x3 ^ x5, y13 = x0 ^ x6, y9 = x0 ^ x3, y8 = x0 ^ x5;
    const uint64_t t0 = x1 ^ x2;
    const uint64_t y1 = t0 ^ x7;
    const uint64_t y4 = y1 ^ x3, y12 = y13 ^ y14, y2 = y1 ^ x0, y5 = y1 ^ x6;
    const uint64_t y3 = y5 ^ y8;
    const uint64_t t1 = x4 ^ y12;
    const uint64_t y15 = t1 ^ x5, y20 = t1 ^ x1;
    const uint64_t y6 = y15 ^ x7, y10 = y15 ^ t0, y11 = y20 ^ y9;
    const uint64_t y7 = x7 ^ y11, y17 = y10 ^ y11, y19 = y10 ^ y8, y16 = t0 ^ y11;
    const uint64_t y21 = y13 ^ y16, y18 = x0 ^ y16;

    const uint64_t t2 = y12 & y15, t3 = y3 & y6, t5 = y4 & x7, t7 = y13 & y16;
    const uint64_t t8 = y5 & y1, t10 = y2 & y7, t12 = y9 & y11, t13 = y14 & y17;
    const uint64_t t15 = y8 & y10;
    const uint64_t t4 = t3 ^ t2, t6 = t5 ^ t2, t9 = t8 ^ t7, t11 = t10 ^ t7;
    const uint64_t t14 = t13 ^ t12, t16 = t15 ^ t12;
    const uint64_t t17 = t4 ^ t14, t18 = t6 ^ t16, t19 = t9 ^ t14, t20 = t11 ^ t16;
    const uint64_t t21 = t17 ^ y20, t22 = t18 ^ y19, t23 = t19 ^ y21, t24 = t20 ^ y18;

    const uint64_t t25 = t21 ^ t22, t26 = t21 & t23;
    const uint64_t t27 = t24 ^ t26;
    const uint64_t t28 = t25 & t27;
    const uint64_t t29 = t28 ^ t22, t30 = t23 ^ t24, t31 = t22 ^ t26;
    const uint64_t t32 = t31 & t30;
    const uint64_t t33 = t32 ^ t24;
    const uint64_t t34 = t23 ^ t33, t35 = t27 ^ t33;
    const uint64_t t36 = t24 & t35;
    const uint64_t t37 = t36 ^ t34, t38 = t27 ^ t36;
    const uint64_t t39 = t29 & t38;
    const uint64_t t40 = t25 ^ t39;

    const uint64_t t41 = t40 ^ t37, t42 = t29 ^ t33, t43 = t29 ^ t40, t44 = t33 ^ t37;
    const uint64_t t45 = t42 ^ t41;
    const uint64_t z0 = t44 & y15, z1 = t37 & y6, z2 = t33 & x7, z3 = t43 & y16;
    const uint64_t z4 = t40 & y1, z5 = t29 & y7, z6 = t42 & y11, z7 = t45 & y17;
    const uint64_t z8 = t41 & y10, z9 = t44 & y12, z10 = t37 & y3, z11 = t33 & y4;
    const uint64_t z12 = t43 & y13, z13 = t40 & y5, z14 = t29 & y2, z15 = t42 & y9;
    const uint64_t z16 = t45 & y14, z17 = t41 & y8;

    const uint64_t t46 = z15 ^ z16, t47 = z10 ^ z11, t48 = z5 ^ z13, t49 = z9 ^ z10;
    const uint64_t t50 = z2 ^ z12, t51 = z2 ^ z5, t52 = z7 ^ z8, t53 = z0 ^ z3;
    const uint64_t t54 = z6 ^ z7, t55 = z16 ^ z17;
    const uint64_t t56 = z12 ^ t48, t57 = t50 ^ t53, t58 = z4 ^ t46, t59 = z3 ^ t54;
    const uint64_t t60 = t46 ^ t57, t61 = z14 ^ t57, t62 = t52 ^ t58, t63 = t49 ^ t58;
    const uint64_t t64 = z4 ^ t59, t65 = t61 ^ t62, t66 = z1 ^ t63;
    const uint64_t s0 = t59 ^ t63, s6 = t56 ^ t62, s7 = t48 ^ t60;
    const uint64_t t67 = t64 ^ t65;
    const uint64_t s3 = t53 ^ t66, s4 = t51 ^ t66, s5 = t47 ^ t65;
    const uint64_t s1 = t64 ^ s3, s2 = t55 ^ t67;

    q.w[7] = s0;
    q.w[6] = s1;
    q.w[5] = s2;
    q.w[4] = s3;
    q.w[3] = s4;
    q.w[2] = s5;
    q.w[1] = s6;
    q.w[0] = s7;
}

// ----------------------------------------------------------------- phases
// The rounds never carry out ShiftRows: the bytes stay where they are and the
// operations that follow read each byte where the left-out rotations put it.
// After J of them (mod 4), the phase, AES byte k (row r, column c) of slot s
// is at bit
//
//     16 * r + 4 * ((c + J * r) mod 4) + s,
//
// which is the layout above at phase 0.  Only a few word operations of a
// round change with the phase, and a ShiftRows costs 12 of them per word, 96
// per slice.
constexpr int bit_position(int phase, int slot, int k) {
    const int row = k % 4, column = k / 4;
    return 16 * row + 4 * ((column + phase * row) % 4) + slot;
}

template <int n>
QUORIX_ALWAYS_INLINE constexpr uint64_t rotr64(uint64_t x) {
    static_assert(n >= 0 && n < 64);
    if constexpr (n == 0) {
        return x;
    } else {
        return (x >> n) | (x << (64 - n));
    }
}

// The bit `rows` rows and `columns` columns further on (both mod 4), in the
// same slot, moved to every position.
template <int rows, int columns>
QUORIX_ALWAYS_INLINE constexpr uint64_t take(uint64_t x) {
    constexpr int straight = (16 * rows + 4 * columns) % 64;
    if constexpr (columns == 0) {
        return rotr64<straight>(x);
    } else {
        // Columns 0 to 3 - `columns` reach theirs without wrapping round the row.
        constexpr uint64_t unwrapped = 0x0001000100010001 * ((1u << (4 * (4 - columns))) - 1);
        constexpr int wrapped = (straight + 48) % 64;
        return (rotr64<straight>(x) & unwrapped) | (rotr64<wrapped>(x) & ~unwrapped);
    }
}

// Row r of every cell rotated left by r columns, as two swaps: rows 1 and 3
// swap columns 0 with 1 and 2 with 3; then row 1 swaps columns 1 and 3, row 2
// columns 0, 1 with 2, 3, and row 3 columns 0 and 2.  It takes phase J to
// J - 1; only the conversions use it.
QUORIX_ALWAYS_INLINE constexpr uint64_t shift_rows(uint64_t x) {
    uint64_t t = ((x >> 4) ^ x) & 0x0F0F00000F0F0000;
    x ^= t ^ (t << 4);
    t = ((x >> 8) ^ x) & 0x000F00FF00F00000;
    return x ^ t ^ (t << 8);
}

constexpr Slice shifted_rows(Slice q, int times) {
    for (int i = 0; i < times; ++i)
        for (uint64_t &w : q.w) w = shift_rows(w);
    return q;
}
// A slice at phase 0 moved to phase J, and back.
constexpr Slice to_phase(const Slice &q, int phase) { return shifted_rows(q, (4 - phase) % 4); }
constexpr Slice from_phase(const Slice &q, int phase) { return shifted_rows(q, phase); }

// ------------------------------------------------------------- AES round
// The AES MixColumns of a slice at phase J, row r of a column becoming
// 2 a_r + 3 a_(r+1) + a_(r+2) + a_(r+3) = 2 u_r + a_(r+1) + u_(r+2) with
// u_r = a_r + a_(r+1).  Row r + 1 of a column is one row and J columns
// further on.  Doubling in GF(2^8) renames the words and folds bit 7 back in
// under x^8 + x^4 + x^3 + x + 1.
template <int J>
QUORIX_ALWAYS_INLINE void mix_columns(Slice &q) {
    uint64_t next[8], u[8];
    for (int b = 0; b < 8; ++b) {
        next[b] = take<1, J>(q.w[b]);
        u[b] = q.w[b] ^ next[b];
    }
    const uint64_t u7 = u[7];
    const uint64_t twice[8] = {u7, u[0] ^ u7, u[1], u[2] ^ u7, u[3] ^ u7, u[4], u[5], u[6]};
    for (int b = 0; b < 8; ++b) q.w[b] = twice[b] ^ next[b] ^ take<2, 2 * J % 4>(u[b]);
}

// The round key with the S-box's affine constant 0x63 in every byte, at
// phase 0: both are added after MixColumns, which maps a column of four equal
// bytes to itself.
constexpr Slice round_key_with_constant(uint64_t key_low, uint64_t key_high) {
    const uint64_t cells[4][2] = {
        {key_low, key_high}, {key_low, key_high}, {key_low, key_high}, {key_low, key_high}};
    Slice k = to_slice(cells);
    for (int b : {0, 1, 5, 6}) k.w[b] = ~k.w[b];
    return k;
}

// One full AES encryption round (SubBytes, ShiftRows, MixColumns,
// AddRoundKey) on the four cells of q, which are at phase J and end at phase
// J + 1; `key` is at phase J + 1.
template <int J>
QUORIX_ALWAYS_INLINE void aes_round(Slice &q, const Slice &key) {
    sub_bytes_without_constant(q);
    mix_columns<(J + 1) % 4>(q);
    for (int b = 0; b < 8; ++b) q.w[b] ^= key.w[b];
}

// ------------------------------------------------- GF(2^128) arithmetic
QUORIX_ALWAYS_INLINE Slice operator^(const Slice &a, const Slice &b) {
    Slice r;
    for (int i = 0; i < 8; ++i) r.w[i] = a.w[i] ^ b.w[i];
    return r;
}

// Every byte k moved to byte k + 1, byte 15 to byte 0, at phase J.  Byte k
// + 1 is one row down from byte k, except that byte 4c (row 0) follows byte
// 4c - 1 (row 3, the column before); the columns are shifted by the phase.
template <int J>
QUORIX_ALWAYS_INLINE uint64_t next_byte(uint64_t x) {
    constexpr uint64_t row0 = 0xFFFF;
    return (take<3, (4 - J) % 4>(x) & ~row0) | (take<3, (3 * J + 3) % 4>(x) & row0);
}

// The terms of R other than its constant term that fall in bit b of some
// byte (x^(8k + b) with 8k + b > 0), added at those bytes wherever `top`
// (bit 127 of each slot's cell, at byte 0's positions) is set.  Resolved at
// compile time.
template <uint64_t R, int J, int b, int k = 0>
QUORIX_ALWAYS_INLINE uint64_t reduction_terms(uint64_t top) {
    if constexpr (k == 4) {
        return 0;
    } else {
        constexpr int j = 8 * k + b;
        constexpr bool term = j > 0 && (R >> j & 1) != 0;
        const uint64_t here = term ? top << bit_position(J, 0, k) : 0;
        return here ^ reduction_terms<R, J, b, k + 1>(top);
    }
}

// Where bit 7 of byte 15 of each slot's cell is, at phase J.
template <int J>
inline constexpr int kTopBit = bit_position(J, 0, 15);

// Multiplication by alpha modulo x^128 + R at phase J.  Bit b of byte k
// becomes bit b + 1 of the same byte (a renaming of the words) or, for b = 7,
// bit 0 of byte k + 1; bit 127 (bit 7 of byte 15) comes round to bit 0, which
// is R's constant term, and is added at R's other terms.
template <uint64_t R, int J>
QUORIX_ALWAYS_INLINE Slice gf128_double(const Slice &a) {
    static_assert((R & 1) == 1 && R >> 32 == 0, "R has its constant term and fits in 32 bits");
    const uint64_t top = a.w[7] >> kTopBit<J> & 0xF;
    Slice d;
    d.w[0] = next_byte<J>(a.w[7]);
    for (int b = 1; b < 8; ++b) d.w[b] = a.w[b - 1];
    [&]<int... b>(std::integer_sequence<int, b...>) {
        ((d.w[b] ^= reduction_terms<R, J, b>(top)), ...);
    }
    (std::make_integer_sequence<int, 8>{});
    return d;
}

// (a0, a1, a2, a3) := M (a0, a1, a2, a3) with M the circulant (2, 3, 1, 1)
// over GF(2^128), slot by slot, at phase J.  With t_j = a_j + a_(j+1) and
// d_j = 2 t_j:
//   new a0 = a1 + t2 + d0           new a1 = a0 + t2 + d1
//   new a2 = a3 + t0 + d2           new a3 = new a2 + t2 + d0 + d1
// (three doublings: the four d_j add up to zero).  Word b of d_j is word
// b - 1 of t_j (word 0 is word 7 moved on by a byte) plus reduction terms,
// so the words can be taken one at a time, each with the previous word's
// t_j: few values are live at once, which spares the registers.
//
// Mix4 holds what carries from one word to the next; start() takes word 7
// of the a_j, and step<b>() turns word b of the a_j into word b of the result.
template <uint64_t R, int J>
struct Mix4 {
    static_assert((R & 1) == 1 && R >> 32 == 0, "R has its constant term and fits in 32 bits");
    uint64_t carry[3];  // word b - 1 of t_0, t_1, t_2
    uint64_t top[3];    // bit 127 of t_0, t_1, t_2 of each slot, at byte 0's positions

    QUORIX_ALWAYS_INLINE void start(const uint64_t (&a7)[4]) {
        for (int j = 0; j < 3; ++j) {
            const uint64_t t7 = a7[j] ^ a7[j + 1];
            top[j] = t7 >> kTopBit<J> & 0xF;
            carry[j] = next_byte<J>(t7);
        }
    }
    template <int b>
    QUORIX_ALWAYS_INLINE void step(uint64_t (&a)[4]) {
        const uint64_t t0 = a[0] ^ a[1], t1 = a[1] ^ a[2], t2 = a[2] ^ a[3];
        const uint64_t d0 = carry[0] ^ reduction_terms<R, J, b>(top[0]);
        const uint64_t d1 = carry[1] ^ reduction_terms<R, J, b>(top[1]);
        const uint64_t d2 = carry[2] ^ reduction_terms<R, J, b>(top[2]);
        const uint64_t t2d0 = t2 ^ d0;
        const uint64_t n0 = a[1] ^ t2d0;
        const uint64_t n1 = a[0] ^ t2 ^ d1;
        const uint64_t n2 = a[3] ^ t0 ^ d2;
        a[0] = n0;
        a[1] = n1;
        a[2] = n2;
        a[3] = n2 ^ t2d0 ^ d1;
        carry[0] = t0;
        carry[1] = t1;
        carry[2] = t2;
    }
};

// The cell of slot (s + n) mod 4 moved to slot s.
template <int n>
QUORIX_ALWAYS_INLINE uint64_t rotate_slots(uint64_t w) {
    static_assert(n >= 0 && n < 4);
    if constexpr (n == 0) {
        return w;
    } else {
        constexpr uint64_t low = kSlot0 * ((1u << (4 - n)) - 1);  // slots 0 .. 3 - n
        return ((w >> n) & low) | ((w << (4 - n)) & ~low);
    }
}

template <int n>
QUORIX_ALWAYS_INLINE void rotate_slots(Slice &q) {
    for (uint64_t &w : q.w) w = rotate_slots<n>(w);
}

}  // namespace
}  // namespace quorix::ct
