// Deliberately outside what the 256-bit VAES hash units may contain, one
// function per kind of fault, for the test that the instruction-level check
// (vaes_isa_check.sh) names each of them.  Built with more than VAES and
// AVX2 on purpose and never linked or run.
#include <immintrin.h>

#include <cstdint>

extern "C" {

// Eight 256-bit AES rounds, so that the check cannot fail for lack of them.
__m256i quorix_fault_enough_rounds(__m256i x, __m256i key) {
    for (int i = 0; i < 8; ++i) x = _mm256_aesenc_epi128(x, key);
    return x;
}

// AVX-512VL: an EVEX instruction on ymm registers.
__m256i quorix_fault_avx512(__m256i a, __m256i b, __m256i c) {
    return _mm256_ternarylogic_epi64(a, b, c, 0x96);
}

// BMI2, VEX-encoded but not part of AVX2.
uint64_t quorix_fault_bmi2(uint64_t a, uint64_t b) { return _pext_u64(a, b); }

// The 128-bit AES-NI round.
__m128i quorix_fault_aesni(__m128i x, __m128i key) { return _mm_aesenc_si128(x, key); }

// State bits into a general register.
int quorix_fault_leak(__m256i x) { return _mm256_movemask_epi8(x); }

// An address taken from a vector register.
__m256i quorix_fault_gather(const int *table, __m256i index) {
    return _mm256_i32gather_epi32(table, index, 4);
}
}
