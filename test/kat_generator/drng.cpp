// SM3 over bit strings and the SM3 Hash_DRBG that draws the KAT messages.
//
// SM3 is the hash of GB/T 32905-2016, extended to messages whose length is
// any number of bits: whole 512-bit blocks are compressed straight from the
// caller's memory and only the tail is copied into a padded stack block.
// The generator uses SM3 on whole bytes only (440, 448 and (n + 5) * 8 bits).
#include "test/kat_generator/drng.hpp"

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Error messages name this source path and fixed line numbers: they are part
// of the message text and identical in every build.
constexpr char kSourcePath[] = "test/kat_generator/drng.c";
constexpr int kLineDerivationAlloc = 219;
constexpr int kLineSeedAlloc = 247;

constexpr std::size_t kSeedBytes = 55;    // seedlen: 440 bits
constexpr std::size_t kDigestBytes = 32;  // outlen: 256 bits
constexpr uint8_t kDerivePrefix = 0x00;   // C = Hash_df(0x00 || V)
constexpr uint8_t kUpdatePrefix = 0x03;   // H = Hash(0x03 || V)

void print_allocation_error(int line) {
    std::fprintf(stderr, "ERROR: Memory allocation failed at %s, line %d. \n", kSourcePath, line);
}

// ---------------------------------------------------------------------------
// SM3

constexpr uint32_t kSm3Iv[8] = {0x7380166F, 0x4914B2B9, 0x172442D7, 0xDA8A0600,
                                0xA96F30BC, 0x163138AA, 0xE38DEE4D, 0xB0FB0E4E};

// Tj <<< (j mod 32), the round constant as the round adds it.
constexpr uint32_t round_constant(int j) {
    return std::rotl(j < 16 ? 0x79CC4519u : 0x7A879D8Au, j % 32);
}

inline uint32_t load_be32(const uint8_t *p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return __builtin_bswap32(w);
}

inline void store_be32(uint8_t *p, uint32_t w) {
    w = __builtin_bswap32(w);
    std::memcpy(p, &w, 4);
}

inline uint32_t p0(uint32_t x) { return x ^ std::rotl(x, 9) ^ std::rotl(x, 17); }
inline uint32_t p1(uint32_t x) { return x ^ std::rotl(x, 15) ^ std::rotl(x, 23); }

// Round j of the compression, with the message word Wj+4 expanded just in
// time into the 16-word window w (slot k mod 16 holds Wk).  Instead of moving
// all eight registers, the caller rotates the roles of its variables: B and F
// are rotated in place, the new A lands in D and the new E in H.  Everything
// is inlined into one straight-line block so that A to H stay in registers
// (and nothing is left for the vectoriser, whose code is slower here).
template <int J>
[[gnu::always_inline]] inline void sm3_round(uint32_t a, uint32_t &b, uint32_t c, uint32_t &d,
                                             uint32_t e, uint32_t &f, uint32_t g, uint32_t &h,
                                             uint32_t *w) {
    if constexpr (J + 4 >= 16) {
        constexpr int k = J + 4;
        w[k % 16] = p1(w[(k - 16) % 16] ^ w[(k - 9) % 16] ^ std::rotl(w[(k - 3) % 16], 15)) ^
                    std::rotl(w[(k - 13) % 16], 7) ^ w[(k - 6) % 16];
    }
    const uint32_t wj = w[J % 16];
    const uint32_t wj_prime = wj ^ w[(J + 4) % 16];
    const uint32_t a12 = std::rotl(a, 12);
    const uint32_t ss1 = std::rotl(a12 + e + round_constant(J), 7);
    const uint32_t ss2 = ss1 ^ a12;
    uint32_t ff, gg;
    if constexpr (J < 16) {
        ff = a ^ b ^ c;
        gg = e ^ f ^ g;
    } else {
        ff = (a & b) | (c & (a | b));  // majority
        gg = ((f ^ g) & e) ^ g;        // choose: f where e is 1, g where e is 0
    }
    const uint32_t tt1 = ff + d + ss2 + wj_prime;
    const uint32_t tt2 = gg + h + ss1 + wj;
    b = std::rotl(b, 9);
    d = tt1;
    f = std::rotl(f, 19);
    h = p0(tt2);
}

// Four rounds bring the roles of the eight variables back to where they were.
template <int J>
[[gnu::always_inline]] inline void sm3_four_rounds(uint32_t &a, uint32_t &b, uint32_t &c,
                                                   uint32_t &d, uint32_t &e, uint32_t &f,
                                                   uint32_t &g, uint32_t &h, uint32_t *w) {
    sm3_round<J>(a, b, c, d, e, f, g, h, w);
    sm3_round<J + 1>(d, a, b, c, h, e, f, g, w);
    sm3_round<J + 2>(c, d, a, b, g, h, e, f, w);
    sm3_round<J + 3>(b, c, d, a, f, g, h, e, w);
}

// The compression function CF applied to `nblocks` 64-byte blocks in turn:
// chain <- CF(chain, block).  nblocks must be at least 1.
void sm3_bit_compress(uint32_t chain[8], const uint8_t *blocks, uint64_t nblocks) {
    do {
        uint32_t w[16];
        for (int j = 0; j < 16; ++j) w[j] = load_be32(blocks + 4 * j);
        uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
        uint32_t e = chain[4], f = chain[5], g = chain[6], h = chain[7];
        sm3_four_rounds<0>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<4>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<8>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<12>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<16>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<20>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<24>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<28>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<32>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<36>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<40>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<44>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<48>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<52>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<56>(a, b, c, d, e, f, g, h, w);
        sm3_four_rounds<60>(a, b, c, d, e, f, g, h, w);
        chain[0] ^= a;
        chain[1] ^= b;
        chain[2] ^= c;
        chain[3] ^= d;
        chain[4] ^= e;
        chain[5] ^= f;
        chain[6] ^= g;
        chain[7] ^= h;
        blocks += 64;
    } while (--nblocks != 0);
}

// SM3 digest of the first `bitlen` bits of `message` (ceil(bitlen / 8)
// bytes are read; bits of the last byte beyond bitlen do not count).
void sm3_bit(const uint8_t *message, uint64_t bitlen, uint8_t digest[kDigestBytes]) {
    uint32_t chain[8];
    std::memcpy(chain, kSm3Iv, sizeof chain);
    const uint64_t whole_blocks = bitlen >> 9;
    if (whole_blocks >= 1) sm3_bit_compress(chain, message, whole_blocks);

    const unsigned rem = static_cast<unsigned>(bitlen & 511);
    const unsigned tail_bytes = rem / 8 + (rem % 8 != 0);
    uint8_t block[64] = {};
    if (tail_bytes != 0) std::memcpy(block, message + 64 * whole_blocks, tail_bytes);
    // The single 1 bit right after the message; every later bit is zero.
    const unsigned r = rem % 8;
    if (r == 0) {
        block[rem / 8] = 0x80;
    } else {
        block[rem / 8] = static_cast<uint8_t>((block[rem / 8] & (0xFF << (8 - r))) | (0x80 >> r));
    }
    if (rem >= 448) {  // no room left for the 64-bit length in this block
        sm3_bit_compress(chain, block, 1);
        std::memset(block, 0, sizeof block);
    }
    store_be32(block + 56, static_cast<uint32_t>(bitlen >> 32));
    store_be32(block + 60, static_cast<uint32_t>(bitlen));
    sm3_bit_compress(chain, block, 1);
    for (int i = 0; i < 8; ++i) store_be32(digest + 4 * i, chain[i]);
}

// ---------------------------------------------------------------------------
// Hash_DRBG

// x <- (x + 1) mod 2^440, big-endian; a carry out of byte 0 is lost.
void increment(uint8_t x[kSeedBytes]) {
    for (std::size_t i = kSeedBytes; i-- > 0;)
        if (++x[i] != 0) break;
}

// Hash_df with 440 output bits, in place: derives 55 bytes from the first n
// bytes of `buffer` (which holds at least max(n, 55) bytes) and writes them
// over its start.  Returns 0, or -2 after printing an error message when the
// hash input cannot be allocated; the buffer is then unchanged.
int SM3_df(uint8_t *buffer, uint64_t n) {
    // counter (1 byte) || 440 as 32 bits || the input
    constexpr uint64_t kHeaderBytes = 5;
    const uint64_t input_bytes = n + kHeaderBytes;
    uint8_t derived[2 * kDigestBytes];
    for (uint8_t counter = 1; counter <= 2; ++counter) {
        uint8_t *t = static_cast<uint8_t *>(std::malloc(input_bytes));
        if (t == nullptr) {
            print_allocation_error(kLineDerivationAlloc);
            return -2;
        }
        t[0] = counter;
        t[1] = 0x00;
        t[2] = 0x00;
        t[3] = 0x01;
        t[4] = 0xB8;
        if (n != 0) std::memcpy(t + kHeaderBytes, buffer, n);
        sm3_bit(t, input_bytes * 8, derived + (counter - 1) * kDigestBytes);
        std::free(t);
    }
    std::memcpy(buffer, derived, kSeedBytes);
    return 0;
}

// Hashgen and the state update.  Output blocks are written straight into
// the caller's buffer; nothing is allocated, whatever the request size.
int SM3_DRNG_Generate(SM3_DRNG_State *state, uint64_t nbits, uint8_t *output) {
    const uint64_t nbytes = nbits / 8 + (nbits % 8 != 0);
    if (nbits > 0) {
        uint8_t data[kSeedBytes];
        std::memcpy(data, state->V, kSeedBytes);
        uint8_t *out = output;
        for (uint64_t left = nbytes; left > 0;) {
            if (left >= kDigestBytes) {
                sm3_bit(data, kSeedBytes * 8, out);
                out += kDigestBytes;
                left -= kDigestBytes;
            } else {
                uint8_t w[kDigestBytes];
                sm3_bit(data, kSeedBytes * 8, w);
                std::memcpy(out, w, left);
                left = 0;
            }
            increment(data);
        }
        const unsigned spare_bits = static_cast<unsigned>(8 * nbytes - nbits);
        output[nbytes - 1] &= static_cast<uint8_t>(0xFF << spare_bits);
    }

    // V <- V + Hash(0x03 || V) + C + reseed_counter (mod 2^440), one pass
    // from the least significant byte; the 256-bit H is aligned with the
    // last 32 bytes of V.
    uint8_t update_input[1 + kSeedBytes];
    update_input[0] = kUpdatePrefix;
    std::memcpy(update_input + 1, state->V, kSeedBytes);
    uint8_t h[kDigestBytes];
    sm3_bit(update_input, sizeof update_input * 8, h);
    constexpr std::size_t kHOffset = kSeedBytes - kDigestBytes;
    unsigned carry = 0;
    for (std::size_t i = kSeedBytes; i-- > 0;) {
        unsigned sum = carry + state->V[i] + state->C[i] + state->reseed_counter[i];
        if (i >= kHOffset) sum += h[i - kHOffset];
        state->V[i] = static_cast<uint8_t>(sum);
        carry = sum >> 8;
    }
    increment(state->reseed_counter);
    return 0;
}

}  // namespace

extern "C" int init_random_number(SM3_DRNG_State *state, const uint8_t *seed, uint64_t seed_len) {
    std::memset(state, 0, sizeof *state);
    const uint64_t work_bytes = seed_len > kSeedBytes ? seed_len : kSeedBytes;
    uint8_t *work = static_cast<uint8_t *>(std::calloc(work_bytes, 1));
    if (work == nullptr) {
        print_allocation_error(kLineSeedAlloc);
        return -2;
    }
    if (seed_len != 0) std::memcpy(work, seed, seed_len);
    int result = SM3_df(work, seed_len);
    if (result == 0) {
        uint8_t derive_c[1 + kSeedBytes];
        derive_c[0] = kDerivePrefix;
        std::memcpy(derive_c + 1, work, kSeedBytes);
        result = SM3_df(derive_c, sizeof derive_c);
        if (result == 0) {
            std::memcpy(state->V, work, kSeedBytes);
            std::memcpy(state->C, derive_c, kSeedBytes);
            increment(state->reseed_counter);
        }
    }
    // A derivation that could not run leaves no half-made generator behind:
    // the state stays all zero and the caller sees the failure.
    std::free(work);
    return result;
}

extern "C" int get_random_number(SM3_DRNG_State *state, uint8_t *output, uint64_t nbits) {
    return SM3_DRNG_Generate(state, nbits, output);
}

#ifdef QUORIX_KAT_TEST_HOOKS
#include "test/kat_generator/kat_test_hooks.hpp"

namespace quorix::kat_test {
void sm3(const uint8_t *message, uint64_t bitlen, uint8_t digest[32]) {
    sm3_bit(message, bitlen, digest);
}
void sm3_compress(uint32_t chain[8], const uint8_t *blocks, uint64_t nblocks) {
    sm3_bit_compress(chain, blocks, nblocks);
}
}  // namespace quorix::kat_test
#endif
