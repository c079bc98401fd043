// SM3 of 16 one-block messages at once on AVX-512: one message per 32-bit
// lane of a 512-bit register, with single-instruction rotations and
// three-input Boolean functions.  A 64-byte block is exactly one register, so
// the 16 blocks are loaded as they are and transposed into the 16 message
// words, and the 16 chaining values are transposed back into digests.
// gcc 12's AVX-512 intrinsics start some results from a deliberately
// undefined value and then warn about it when inlined (fixed in gcc 13); the
// warning is about the compiler's header, not this code.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include "test/kat_generator/sm3_lanes.hpp"
#include "test/kat_generator/sm3_rounds.hpp"

namespace quorix::kat {
namespace {

struct Avx512Ops {
    using Word = __m512i;
    static Word add(Word a, Word b) { return _mm512_add_epi32(a, b); }
    static Word constant(uint32_t c) { return _mm512_set1_epi32(static_cast<int>(c)); }
    template <int N>
    static Word rotl(Word x) {
        return _mm512_rol_epi32(x, N);
    }
    static Word xor3(Word a, Word b, Word c) { return _mm512_ternarylogic_epi32(a, b, c, 0x96); }
    static Word majority(Word a, Word b, Word c) {
        return _mm512_ternarylogic_epi32(a, b, c, 0xE8);
    }
    static Word choose(Word e, Word f, Word g) { return _mm512_ternarylogic_epi32(e, f, g, 0xCA); }
};

// Big-endian words to native ones and back: bytes reversed in every lane.
__m512i byte_swap(__m512i x) {
    const __m512i order =
        _mm512_broadcast_i32x4(_mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
    return _mm512_shuffle_epi8(x, order);
}

// 16 x 16 transpose of 32-bit words: row i, word j becomes row j, word i.
void transpose(__m512i r[16]) {
    __m512i t[16], u[16];
    for (int i = 0; i < 16; i += 2) {
        t[i] = _mm512_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm512_unpackhi_epi32(r[i], r[i + 1]);
    }
    // Within each 128-bit lane k of group g (rows 4g to 4g + 3), u[4g + c]
    // holds word 4k + c of those four rows.
    for (int g = 0; g < 16; g += 4) {
        u[g] = _mm512_unpacklo_epi64(t[g], t[g + 2]);
        u[g + 1] = _mm512_unpackhi_epi64(t[g], t[g + 2]);
        u[g + 2] = _mm512_unpacklo_epi64(t[g + 1], t[g + 3]);
        u[g + 3] = _mm512_unpackhi_epi64(t[g + 1], t[g + 3]);
    }
    // Then a 4 x 4 transpose of 128-bit lanes across the groups.
    for (int c = 0; c < 4; ++c) {
        const __m512i v0 = _mm512_shuffle_i32x4(u[c], u[4 + c], 0x44);
        const __m512i v1 = _mm512_shuffle_i32x4(u[c], u[4 + c], 0xEE);
        const __m512i v2 = _mm512_shuffle_i32x4(u[8 + c], u[12 + c], 0x44);
        const __m512i v3 = _mm512_shuffle_i32x4(u[8 + c], u[12 + c], 0xEE);
        r[c] = _mm512_shuffle_i32x4(v0, v2, 0x88);
        r[4 + c] = _mm512_shuffle_i32x4(v0, v2, 0xDD);
        r[8 + c] = _mm512_shuffle_i32x4(v1, v3, 0x88);
        r[12 + c] = _mm512_shuffle_i32x4(v1, v3, 0xDD);
    }
}

}  // namespace

void sm3_one_block_avx512(const uint8_t *blocks, uint8_t *digests) {
    __m512i w[16];
    for (int i = 0; i < 16; ++i) w[i] = byte_swap(_mm512_loadu_si512(blocks + 64 * i));
    transpose(w);
    __m512i chain[8];
    for (int i = 0; i < 8; ++i) chain[i] = Avx512Ops::constant(kSm3Iv[i]);
    sm3_compress_words<Avx512Ops>(chain, w);

    // Rows 0 to 7 are the chaining words A to H; after the transpose, row j
    // holds the eight words of message j in its low half.
    __m512i out[16];
    for (int i = 0; i < 8; ++i) out[i] = chain[i];
    for (int i = 8; i < 16; ++i) out[i] = _mm512_setzero_si512();
    transpose(out);
    for (int j = 0; j < 16; ++j)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(digests + 32 * j),
                            _mm512_castsi512_si256(byte_swap(out[j])));
}

}  // namespace quorix::kat
