// The AES S-box out of 16-entry tables, for a byte shuffle to look up in
// registers: nothing is ever read from an address that depends on a byte.
//
// The field.  GF(2^8) is taken as GF(16)[Y] / (Y^2 + Y + nu), GF(16) being
// GF(2)[z] / (z^4 + z + 1) and nu the first element for which Y^2 + Y + nu
// has no root in GF(16).  A byte of the AES field becomes h Y + l (h, l in
// GF(16)) through the linear map phi that sends the AES polynomial's root x
// to a root beta of the same polynomial in the tower.  phi is linear over
// GF(2), so it is two lookups, one per nibble of the byte, XORed.
//
// The inverse.  With the norm D = h^2 nu + h l + l^2 and j = h + l,
//   (h Y + l)^-1 = h' Y + j'  with  h' = h / D  and  j' = j / D,
// and D = h^2 nu + l j (h l + l^2 = l j).  With a = 1 / (nu h),
//   1 / (1/l + a) = l / (1 + a l),  so  U = 1 / (1/l + a) + j = (h + a l j) / (1 + a l)
// (as l + j = h), whose numerator is D / (nu h): U = D / (nu h + l), and in
// the same way V = 1 / (1/j + a) + l = D / (nu h + j).  Their inverses
//   P = 1/U = nu h' + l / D = (1 + nu) h' + j',   Q = 1/V = nu h' + j'
// give h' = P + Q and j' = nu P + (1 + nu) Q: the inverse is linear in P and
// Q, so the output tables take U and V and invert them on the way.  Five
// lookups and four XORs:
//   a = inv_nu(h),  U = inv(inv(l) + a) + j,  V = inv(inv(j) + a) + l.
// Where a true denominator is 0 the tables give "infinity", 0x90: a XOR with
// a nibble keeps it of the form 0x90 + n, whose lookup is 0 (1 / infinity),
// and two infinities XOR to 0, which is right too.  The compile-time check
// below runs all 256 bytes through exactly this code and checks both the
// S-box and that every index means the same to every target's shuffle.
//
// The output.  S(x) = A(x^-1) + 0x63 with A linear over GF(2): the XOR of a
// lookup of U, A(phi^-1((1/U) Y + nu / U)), and one of V,
// A(phi^-1((1/V) Y + (1 + nu) / V)).  Both are 0 for an infinite U or V, and
// both are for x = 0, so the constant 0x63 is left to the caller
// (kSboxConstant), which adds it with the round key (MixColumns keeps a
// constant in every byte as it is).
#pragma once

#include <array>
#include <cstdint>

#include "common/always_inline.hpp"
#include "common/quorix_tables.hpp"

namespace quorix::vperm {
namespace {

using Bytes16 = std::array<uint8_t, 16>;

// ------------------------------------------------------------ the tower
constexpr uint8_t gf16_mul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    for (int i = 0; i < 4; ++i) {
        if (b >> i & 1) p ^= a;
        a = static_cast<uint8_t>(a << 1);
        if (a & 0x10) a ^= 0x13;  // z^4 = z + 1
    }
    return p;
}

constexpr uint8_t gf16_inv(uint8_t a) {
    for (uint8_t b = 1; b < 16; ++b)
        if (gf16_mul(a, b) == 1) return b;
    return 0;
}

constexpr uint8_t find_nu() {
    for (uint8_t n = 1; n < 16; ++n) {
        bool root = false;
        for (uint8_t y = 0; y < 16; ++y) root = root || (gf16_mul(y, y) ^ y) == n;
        if (!root) return n;
    }
    return 0;
}

inline constexpr uint8_t kNu = find_nu();
static_assert(kNu != 0);

// (h Y + l)(h2 Y + l2) with Y^2 = Y + nu; bytes are (h << 4) | l.
constexpr uint8_t tower_mul(uint8_t a, uint8_t b) {
    const uint8_t h = a >> 4, l = a & 15, h2 = b >> 4, l2 = b & 15;
    const uint8_t hh = gf16_mul(h, h2);
    const uint8_t high = hh ^ gf16_mul(h, l2) ^ gf16_mul(l, h2);
    const uint8_t low = gf16_mul(hh, kNu) ^ gf16_mul(l, l2);
    return static_cast<uint8_t>(high << 4 | low);
}

// A root of x^8 + x^4 + x^3 + x + 1 in the tower.
constexpr uint8_t find_beta() {
    for (int b = 2; b < 256; ++b) {
        uint8_t power[9] = {1};
        for (int i = 1; i < 9; ++i) power[i] = tower_mul(power[i - 1], static_cast<uint8_t>(b));
        if ((power[8] ^ power[4] ^ power[3] ^ power[1] ^ power[0]) == 0)
            return static_cast<uint8_t>(b);
    }
    return 0;
}

struct Isomorphism {
    std::array<uint8_t, 256> to_tower{}, from_tower{};
};

constexpr Isomorphism make_isomorphism() {
    const uint8_t beta = find_beta();
    uint8_t basis[8] = {1};
    for (int i = 1; i < 8; ++i) basis[i] = tower_mul(basis[i - 1], beta);
    Isomorphism m;
    for (int a = 0; a < 256; ++a) {
        uint8_t t = 0;
        for (int i = 0; i < 8; ++i)
            if (a >> i & 1) t ^= basis[i];
        m.to_tower[a] = t;
        m.from_tower[t] = static_cast<uint8_t>(a);
    }
    return m;
}

inline constexpr Isomorphism kPhi = make_isomorphism();

// The linear part of the S-box's affine map on the basis: A(e) = S(e^-1) +
// 0x63 for e = 1, 2, 4, ..., 128.
constexpr std::array<uint8_t, 8> make_affine_basis() {
    std::array<uint8_t, 8> basis{};
    for (int i = 0; i < 8; ++i) {
        const uint8_t e = static_cast<uint8_t>(1u << i);
        int inv = 1;
        while (gf256_mul(e, static_cast<uint8_t>(inv)) != 1) ++inv;
        basis[i] = static_cast<uint8_t>(kSbox[inv] ^ 0x63);
    }
    return basis;
}

inline constexpr std::array<uint8_t, 8> kAffineBasis = make_affine_basis();

// A, linear in between.
constexpr uint8_t affine_linear(uint8_t a) {
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (a >> i & 1) out ^= kAffineBasis[i];
    return out;
}

// ------------------------------------------------------------ the tables
inline constexpr uint8_t kInfinity = 0x90;
inline constexpr uint8_t kSboxConstant = 0x63;

struct SboxTables {
    Bytes16 in_low, in_high;  // phi of the low and of the high nibble: (h << 4) | l
    Bytes16 inv, inv_nu;
    Bytes16 out_u, out_v;
};

constexpr SboxTables make_sbox_tables() {
    SboxTables s{};
    for (uint8_t n = 0; n < 16; ++n) {
        s.in_low[n] = kPhi.to_tower[n];
        s.in_high[n] = kPhi.to_tower[n << 4];
        s.inv[n] = n == 0 ? kInfinity : gf16_inv(n);
        s.inv_nu[n] = n == 0 ? kInfinity : gf16_inv(gf16_mul(kNu, n));
        const uint8_t q = n == 0 ? 0 : gf16_inv(n);
        s.out_u[n] = affine_linear(kPhi.from_tower[q << 4 | gf16_mul(kNu, q)]);
        s.out_v[n] = affine_linear(kPhi.from_tower[q << 4 | gf16_mul(1 ^ kNu, q)]);
    }
    return s;
}

inline constexpr SboxTables kSboxTables = make_sbox_tables();

// ------------------------------------------------------------ the S-box
// SubBytes less its constant on every byte lane of V: u8x16 with the vector
// shuffle, or a single byte (ScalarLookup below) for the compile-time check.
// Lookup is lookup(table, index) of the shuffle's meaning.
template <class V, class Lookup>
QUORIX_ALWAYS_INLINE constexpr V sub_bytes_less_constant(V x, Lookup lookup) {
    const SboxTables &k = kSboxTables;
    const V low = V(x & 15), high = V(x >> 4);
    const V p = V(lookup(k.in_low, low) ^ lookup(k.in_high, high));
    const V l = V(p & 15), h = V(p >> 4);
    const V j = V(h ^ l);
    const V a = lookup(k.inv_nu, h);
    const V u = V(lookup(k.inv, V(lookup(k.inv, l) ^ a)) ^ j);
    const V v = V(lookup(k.inv, V(lookup(k.inv, j) ^ a)) ^ l);
    return V(lookup(k.out_u, u) ^ lookup(k.out_v, v));
}

// One byte through the same code, looked up as each target's shuffle does,
// noting any index on which they disagree: PSHUFB zeroes an index with bit
// 7 set and reads its low four bits otherwise, TBL and swizzle zero one of
// 16 or more, VPERM (with a zero second operand) zeroes one with bit 4 set
// and reads its low four bits otherwise.
struct ScalarLookup {
    bool *stray;
    constexpr uint8_t operator()(const Bytes16 &table, uint8_t index) const {
        const uint8_t ssse3 = index & 0x80 ? 0 : table[index & 15];
        const uint8_t neon = index < 16 ? table[index] : 0;
        const uint8_t zvector = index & 0x10 ? 0 : table[index & 15];
        if (ssse3 != neon || neon != zvector) *stray = true;
        return neon;
    }
};

constexpr bool sub_bytes_is_the_sbox() {
    bool stray = false;
    for (int x = 0; x < 256; ++x)
        if ((sub_bytes_less_constant(static_cast<uint8_t>(x), ScalarLookup{&stray}) ^
             kSboxConstant) != kSbox[x])
            return false;
    return !stray;
}
static_assert(sub_bytes_is_the_sbox());

}  // namespace
}  // namespace quorix::vperm
