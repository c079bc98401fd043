// Constants shared by every implementation of Quorix_768: the AES S-box and
// T-tables (generated from their definition), the round constants, the
// initial value and the two reduction constants.  Everything here has
// internal linkage, so each implementation unit keeps its own read-only copy
// and nothing leaks into the symbol table of the linkable object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorix {
namespace {

// ---------------------------------------------------------------- GF(2^8)
// Doubling modulo the AES polynomial x^8 + x^4 + x^3 + x + 1, the reduction
// selected by a mask of the top bit, as for the cells.
constexpr uint8_t gf256_double(uint8_t a) {
    const uint8_t mask = static_cast<uint8_t>(0 - (a >> 7));
    return static_cast<uint8_t>((a << 1) ^ (0x1b & mask));
}

// Multiplication modulo the same polynomial.
constexpr uint8_t gf256_mul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    for (; b != 0; b >>= 1, a = gf256_double(a))
        if (b & 1) p ^= a;
    return p;
}

constexpr uint8_t rotl8(uint8_t x, int s) {
    return static_cast<uint8_t>((x << s) | (x >> (8 - s)));
}

// S(x) = affine(x^-1), with 0 mapped to 0 before the affine step.  The
// inverse comes from the powers of the generator 3: if x = 3^k then
// x^-1 = 3^(255 - k).  (Raising x to the power 254 by repeated multiplication
// is shorter to write but needs more compile-time evaluation steps than
// clang allows by default.)
constexpr std::array<uint8_t, 256> make_sbox() {
    std::array<uint8_t, 255> power{};  // power[k] = 3^k
    std::array<uint8_t, 256> log{};    // log[3^k] = k
    uint8_t g = 1;
    for (int k = 0; k < 255; ++k) {
        power[k] = g;
        log[g] = static_cast<uint8_t>(k);
        g = static_cast<uint8_t>(g ^ gf256_double(g));  // g * 3
    }
    std::array<uint8_t, 256> s{};
    for (int x = 0; x < 256; ++x) {
        const uint8_t inv = x == 0 ? 0 : power[(255 - log[x]) % 255];
        s[x] = inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63;
    }
    return s;
}

inline constexpr std::array<uint8_t, 256> kSbox = make_sbox();
static_assert(kSbox[0x00] == 0x63 && kSbox[0x01] == 0x7c && kSbox[0x53] == 0xed &&
              kSbox[0xff] == 0x16);

// -------------------------------------------------------------- T-tables
// TE0[x] holds the MixColumns column of S(x) in row 0, with row 0 in the
// lowest byte: bytes (2s, s, s, 3s).  TE1..TE3 are TE0 rotated left by 8, 16
// and 24 bits, i.e. the same column entering MixColumns in rows 1..3.
using TTable = std::array<uint32_t, 256>;

constexpr uint32_t rotl32(uint32_t x, int s) { return s == 0 ? x : (x << s) | (x >> (32 - s)); }

constexpr TTable make_te(int rotation_bytes) {
    TTable t{};
    for (int x = 0; x < 256; ++x) {
        const uint32_t s = kSbox[x];
        const uint32_t s2 = gf256_mul(kSbox[x], 2);
        const uint32_t s3 = gf256_mul(kSbox[x], 3);
        t[x] = rotl32(s2 | (s << 8) | (s << 16) | (s3 << 24), 8 * rotation_bytes);
    }
    return t;
}

inline constexpr std::array<TTable, 4> kTe = {make_te(0), make_te(1), make_te(2), make_te(3)};
static_assert(kTe[0][0x00] == 0xa56363c6 && kTe[1][0x00] == 0x6363c6a5 &&
              kTe[2][0x00] == 0x63c6a563 && kTe[3][0x00] == 0xc6a56363);
static_assert(kTe[0][0x01] == 0x847c7cf8 && kTe[0][0xff] == 0x3a16162c);

// ------------------------------------------------------ Round constants
// Entry k is the Fibonacci number F(k + 1), F(1) = F(2) = 1.  Round index i
// reads the triple 3i, 3i + 1, 3i + 2.
inline constexpr std::size_t kFibonacciWords = 48;

constexpr std::array<uint64_t, kFibonacciWords> make_fibonacci() {
    std::array<uint64_t, kFibonacciWords> f{};
    f[0] = f[1] = 1;
    for (std::size_t k = 2; k < kFibonacciWords; ++k) f[k] = f[k - 1] + f[k - 2];
    return f;
}

inline constexpr std::array<uint64_t, kFibonacciWords> Fibonacci_4x4 = make_fibonacci();
static_assert(Fibonacci_4x4[44] == 1134903170 && Fibonacci_4x4[47] == 4807526976);

// ----------------------------------------------------------- Doublings
// Reduction constants of multiplication by alpha: the column modulus
// x^128 + x^7 + x^2 + x + 1 and the diagonal modulus
// x^128 + x^29 + x^15 + x^2 + 1, without their x^128 term.
inline constexpr uint64_t kReduceMC4 = 0x87;
inline constexpr uint64_t kReduceMD4 = 0x20008005;
static_assert(kReduceMC4 == (1u << 7 | 1u << 2 | 1u << 1 | 1u));
static_assert(kReduceMD4 == (1u << 29 | 1u << 15 | 1u << 2 | 1u));

// ---------------------------------------------------------- Initial value
// Cells 0..15 in cell order, each {low word, high word}.  Not derived from
// anything shorter, so it stays a literal.
alignas(32) inline constexpr uint64_t Quorix_IV[16][2] = {
    {0xa81adffbd7e4ecc5, 0x900e7220fbc0a2a9}, {0x452112cbd38f687b, 0xb2c6cf5cb985a343},
    {0x6f32196521006231, 0x02532ef420b221ba}, {0x554af4c708f01b5b, 0x8c0aa10a77562b54},
    {0x253b2aa5752073ee, 0x3d9b8469af4e2f62}, {0xfb759b1e991915e9, 0x9cc56b68c0bf330d},
    {0x1944e4f280f0f9d6, 0x87d6ad22e0991acf}, {0x4d6c7fdeb90a1d16, 0x915e00c3ed564903},
    {0x7d345c648773c306, 0xba2bc2c6d97c6bd8}, {0x0fc33894dffdd793, 0x08b97165f30fa389},
    {0xa75d9c9cbc8de0df, 0x39051f12faaa087e}, {0x8d7bea10122be937, 0xc4eeddfb4281a22e},
    {0x9b6b038a7b8787bc, 0x7c1e61fd2cb3f569}, {0xdd9fc604e7f3f995, 0xffc1cf7b127b4c8d},
    {0x2abeb5fa34dec371, 0x1ab40f1cc68e821d}, {0x3b29e17602a41b9f, 0xf69fd9975760832e},
};

}  // namespace

// The round keys of the mode: (key, 0) with the key in the low word.  Blocks
// are absorbed under `block`, the rounds after the length under `length`,
// and the closing rounds under `final`.
enum class RoundKey : uint64_t { block = 0, length = 3, final = 4 };

// The low word of round key K.
template <RoundKey K>
inline constexpr uint64_t kRoundKeyLow = static_cast<uint64_t>(K);
}  // namespace quorix
