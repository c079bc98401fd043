// SM3 of 8 one-block messages at once on AVX2: one message per 32-bit lane
// of a 256-bit register.  Rotations are two shifts and an OR; a block is two
// registers, transposed into the 16 message words in two 8 x 8 steps.
#include <immintrin.h>

#include "test/kat_generator/sm3_lanes.hpp"
#include "test/kat_generator/sm3_rounds.hpp"

namespace quorix::kat {
namespace {

struct Avx2Ops {
    using Word = __m256i;
    static Word add(Word a, Word b) { return _mm256_add_epi32(a, b); }
    static Word constant(uint32_t c) { return _mm256_set1_epi32(static_cast<int>(c)); }
    template <int N>
    static Word rotl(Word x) {
        return _mm256_or_si256(_mm256_slli_epi32(x, N), _mm256_srli_epi32(x, 32 - N));
    }
    static Word xor3(Word a, Word b, Word c) { return a ^ b ^ c; }
    static Word majority(Word a, Word b, Word c) { return (a & b) | (c & (a | b)); }
    static Word choose(Word e, Word f, Word g) { return ((f ^ g) & e) ^ g; }
};

// Big-endian words to native ones and back: bytes reversed in every lane.
__m256i byte_swap(__m256i x) {
    const __m256i order = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                           2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    return _mm256_shuffle_epi8(x, order);
}

// 8 x 8 transpose of 32-bit words: row i, word j becomes row j, word i.
void transpose(__m256i r[8]) {
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    // In 128-bit lane k of group g (rows 4g to 4g + 3), u[4g + c] holds
    // word 4k + c of those four rows.
    for (int g = 0; g < 8; g += 4) {
        u[g] = _mm256_unpacklo_epi64(t[g], t[g + 2]);
        u[g + 1] = _mm256_unpackhi_epi64(t[g], t[g + 2]);
        u[g + 2] = _mm256_unpacklo_epi64(t[g + 1], t[g + 3]);
        u[g + 3] = _mm256_unpackhi_epi64(t[g + 1], t[g + 3]);
    }
    for (int c = 0; c < 4; ++c) {
        r[c] = _mm256_permute2x128_si256(u[c], u[4 + c], 0x20);
        r[4 + c] = _mm256_permute2x128_si256(u[c], u[4 + c], 0x31);
    }
}

}  // namespace

void sm3_one_block_avx2(const uint8_t *blocks, uint8_t *digests) {
    __m256i w[16];
    for (int half = 0; half < 2; ++half) {
        __m256i *rows = w + 8 * half;
        for (int i = 0; i < 8; ++i)
            rows[i] = byte_swap(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(blocks + 64 * i + 32 * half)));
        transpose(rows);
    }
    __m256i chain[8];
    for (int i = 0; i < 8; ++i) chain[i] = Avx2Ops::constant(kSm3Iv[i]);
    sm3_compress_words<Avx2Ops>(chain, w);

    // Row i holds chaining word i of every message; transposed, row j is the
    // digest of message j.
    transpose(chain);
    for (int j = 0; j < 8; ++j)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(digests + 32 * j), byte_swap(chain[j]));
}

}  // namespace quorix::kat
