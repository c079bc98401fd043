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

#include "common/byte_order.hpp"
#include "test/kat_generator/kat_message_lines.hpp"
#include "test/kat_generator/sm3_rounds.hpp"
#if defined(QUORIX_KAT_SM3_LANES)
#include "common/cpu_features.hpp"
#include "test/kat_generator/sm3_lanes.hpp"
#endif

namespace {

using quorix::kat::kLineDerivationAlloc;
using quorix::kat::kLineSeedAlloc;

constexpr std::size_t kSeedBytes = 55;    // seedlen: 440 bits
constexpr std::size_t kDigestBytes = 32;  // outlen: 256 bits
constexpr uint8_t kDerivePrefix = 0x00;   // C = Hash_df(0x00 || V)
constexpr uint8_t kUpdatePrefix = 0x03;   // H = Hash(0x03 || V)

void print_allocation_error(int line) {
    std::fprintf(stderr, "ERROR: Memory allocation failed at %s, line %d. \n",
                 quorix::kat::kGeneratorSource, line);
}

// ---------------------------------------------------------------------------
// SM3

using quorix::load_be32;
using quorix::store_be32;

// The rounds' vocabulary for one 32-bit word.
struct ScalarOps {
    using Word = uint32_t;
    static Word add(Word a, Word b) { return a + b; }
    static Word constant(uint32_t c) { return c; }
    template <int N>
    static Word rotl(Word x) {
        return std::rotl(x, N);
    }
    static Word xor3(Word a, Word b, Word c) { return a ^ b ^ c; }
    static Word majority(Word a, Word b, Word c) { return (a & b) | (c & (a | b)); }
    static Word choose(Word e, Word f, Word g) { return ((f ^ g) & e) ^ g; }  // f where e is 1
};

// The compression function CF applied to `nblocks` 64-byte blocks in turn:
// chain <- CF(chain, block).  nblocks must be at least 1.
void sm3_bit_compress(uint32_t chain[8], const uint8_t *blocks, uint64_t nblocks) {
    do {
        uint32_t w[16];
        for (int j = 0; j < 16; ++j) w[j] = load_be32(blocks + 4 * j);
        quorix::kat::sm3_compress_words<ScalarOps>(chain, w);
        blocks += 64;
    } while (--nblocks != 0);
}

// SM3 digest of the first `bitlen` bits of `message` (ceil(bitlen / 8)
// bytes are read; bits of the last byte beyond bitlen do not count).
void sm3_bit(const uint8_t *message, uint64_t bitlen, uint8_t digest[kDigestBytes]) {
    uint32_t chain[8];
    std::memcpy(chain, quorix::kat::kSm3Iv, sizeof chain);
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
// over its start.  Returns 0, or -2 (after printing an error message when
// `report`) when the hash input cannot be allocated; the buffer is then
// unchanged.
int SM3_df(uint8_t *buffer, uint64_t n, bool report) {
    // counter (1 byte) || 440 as 32 bits || the input
    constexpr uint64_t kHeaderBytes = 5;
    const uint64_t input_bytes = n + kHeaderBytes;
    uint8_t derived[2 * kDigestBytes];
    for (uint8_t counter = 1; counter <= 2; ++counter) {
        uint8_t *t = static_cast<uint8_t *>(std::malloc(input_bytes));
        if (t == nullptr) {
            if (report) print_allocation_error(kLineDerivationAlloc);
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

// The output blocks of one request are SM3 of V, V + 1, V + 2, ...: one
// padded block each, independent of one another, so a processor with vector
// units hashes several of them at once.  Which width to use is decided once,
// from the processor (the vector code is only ever called after its check).
struct Sm3Lanes {
    int count;  // 1: the scalar SM3 alone
    void (*hash)(const uint8_t *blocks, uint8_t *digests);
};

// The SM3 of `count` lanes, if this processor can run it; count 0 if not.
Sm3Lanes lanes_of_width(int count) {
    if (count == 1) return {1, nullptr};
#if defined(QUORIX_KAT_SM3_LANES)
    if (count == quorix::kat::kSm3LanesAvx512 && quorix::cpu::has(quorix::cpu::kAvx512))
        return {count, quorix::kat::sm3_one_block_avx512};
    if (count == quorix::kat::kSm3LanesAvx2 && quorix::cpu::has(quorix::cpu::kAvx2))
        return {count, quorix::kat::sm3_one_block_avx2};
#endif
    return {0, nullptr};
}

Sm3Lanes widest_lanes() {
    constexpr int kWidths[] = {16, 8};  // widest first
    for (const int count : kWidths)
        if (const Sm3Lanes lanes = lanes_of_width(count); lanes.count != 0) return lanes;
    return lanes_of_width(1);
}

Sm3Lanes g_lanes = widest_lanes();

constexpr int kMaxLanes = 16;
#if defined(QUORIX_KAT_SM3_LANES)
static_assert(quorix::kat::kSm3LanesAvx512 <= kMaxLanes && quorix::kat::kSm3LanesAvx2 <= kMaxLanes);
#endif

// Hashgen over whole batches of lanes: writes `batches` x lanes output
// blocks to `out` and advances `data` past them.
void hashgen_lanes(uint8_t data[kSeedBytes], uint8_t *out, uint64_t batches) {
    const Sm3Lanes lanes = g_lanes;
    // The SM3 padding of a 440-bit message: the 1 bit, then the length.
    constexpr uint8_t kPadding[64 - kSeedBytes] = {0x80, 0, 0, 0, 0, 0, 0, 0x01, 0xB8};
    alignas(64) uint8_t blocks[kMaxLanes * 64];
    for (int j = 0; j < lanes.count; ++j)
        std::memcpy(blocks + 64 * j + kSeedBytes, kPadding, sizeof kPadding);
    for (; batches != 0; --batches) {
        for (int j = 0; j < lanes.count; ++j) {
            std::memcpy(blocks + 64 * j, data, kSeedBytes);
            increment(data);
        }
        lanes.hash(blocks, out);
        out += static_cast<std::size_t>(lanes.count) * kDigestBytes;
    }
}

// V + k (mod 2^440), into `data`: the input of output block k.
void block_input(const uint8_t V[kSeedBytes], uint64_t k, uint8_t data[kSeedBytes]) {
    unsigned carry = 0;
    for (std::size_t i = kSeedBytes; i-- > 0;) {
        const unsigned sum = carry + V[i] + static_cast<unsigned>(k & 0xFF);
        data[i] = static_cast<uint8_t>(sum);
        carry = sum >> 8;
        k >>= 8;
    }
}

// Hashgen: bytes [offset, offset + bytes) of the output of a request from
// V, written to `out`.  `offset` is a multiple of the 32-byte block; `bytes`
// ends on a block or where the request ends.  Written straight into the
// caller's buffer: nothing is allocated, whatever the size.
void hashgen(const uint8_t V[kSeedBytes], uint64_t offset, uint8_t *out, uint64_t bytes) {
    uint8_t data[kSeedBytes];
    block_input(V, offset / kDigestBytes, data);
    uint64_t left = bytes;
    if (g_lanes.count > 1) {
        const uint64_t batch_bytes = static_cast<uint64_t>(g_lanes.count) * kDigestBytes;
        const uint64_t batches = left / batch_bytes;
        hashgen_lanes(data, out, batches);
        out += batches * batch_bytes;
        left -= batches * batch_bytes;
    }
    while (left > 0) {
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
}

// The end of a request whose output is in place: the bits of the last byte
// beyond the request cleared, and the state update.
void end_request(SM3_DRNG_State *state, uint64_t nbits, uint8_t *output) {
    const uint64_t nbytes = nbits / 8 + (nbits % 8 != 0);
    if (nbits > 0) {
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
}

// Hashgen and the state update.
int SM3_DRNG_Generate(SM3_DRNG_State *state, uint64_t nbits, uint8_t *output) {
    hashgen(state->V, 0, output, nbits / 8 + (nbits % 8 != 0));
    end_request(state, nbits, output);
    return 0;
}

// Instantiation; failures print their message when `report`.
int instantiate(SM3_DRNG_State *state, const uint8_t *seed, uint64_t seed_len, bool report) {
    std::memset(state, 0, sizeof *state);
    const uint64_t work_bytes = seed_len > kSeedBytes ? seed_len : kSeedBytes;
    uint8_t *work = static_cast<uint8_t *>(std::calloc(work_bytes, 1));
    if (work == nullptr) {
        if (report) print_allocation_error(kLineSeedAlloc);
        return -2;
    }
    if (seed_len != 0) std::memcpy(work, seed, seed_len);
    int result = SM3_df(work, seed_len, report);
    if (result == 0) {
        uint8_t derive_c[1 + kSeedBytes];
        derive_c[0] = kDerivePrefix;
        std::memcpy(derive_c + 1, work, kSeedBytes);
        result = SM3_df(derive_c, sizeof derive_c, report);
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

}  // namespace

extern "C" int init_random_number(SM3_DRNG_State *state, const uint8_t *seed, uint64_t seed_len) {
    return instantiate(state, seed, seed_len, true);
}

int quorix::kat::init_random_number_quietly(SM3_DRNG_State *state, const uint8_t *seed,
                                            uint64_t seed_len) {
    return instantiate(state, seed, seed_len, false);
}

extern "C" int get_random_number(SM3_DRNG_State *state, uint8_t *output, uint64_t nbits) {
    return SM3_DRNG_Generate(state, nbits, output);
}

void quorix::kat::get_random_part(const SM3_DRNG_State *state, uint64_t offset, uint8_t *output,
                                  uint64_t bytes) {
    hashgen(state->V, offset, output, bytes);
}

void quorix::kat::end_random_request(SM3_DRNG_State *state, uint8_t *output, uint64_t nbits) {
    end_request(state, nbits, output);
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
bool sm3_one_block_lanes(int count, const uint8_t *blocks, uint8_t *digests) {
    const Sm3Lanes lanes = lanes_of_width(count);
    if (lanes.hash == nullptr) return false;
    lanes.hash(blocks, digests);
    return true;
}
int sm3_lanes() { return g_lanes.count; }
bool use_sm3_lanes(int count) {
    const Sm3Lanes lanes = lanes_of_width(count);
    if (lanes.count == 0) return false;
    g_lanes = lanes;
    return true;
}
}  // namespace quorix::kat_test
#endif
