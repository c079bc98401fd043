// Whether this processor, or the emulator posing as one, computes the AES
// round on 256-bit registers correctly in both lanes: two rounds of the
// FIPS 197 example side by side, each lane under its own key.  Exit status
// 0 when both lanes are right, 1 when one is wrong (with a line saying
// which), 2 when the processor lacks VAES or AVX2.
//
// qemu-x86_64 7.2 computes the upper lane from the lower lane's state; the
// emulated checks of vaes256 compare digests only where this probe passes.
#include <immintrin.h>

#include <cstdio>
#include <cstring>

#include "common/cpu_features.hpp"
#include "tests/fips197_vectors.hpp"

namespace {

using quorix::test::kFipsRoundKey;
using quorix::test::kFipsRoundStart;

constexpr int kRounds[2] = {1, 5};  // the example's round in lane 0 and lane 1

// Only this function is built for VAES and AVX2, so that the processor check
// in main runs first on any processor.
[[gnu::target("vaes,avx2")]] void two_rounds(unsigned char (&out)[32]) {
    unsigned char state[32], keys[32];
    for (int lane = 0; lane < 2; ++lane) {
        std::memcpy(state + 16 * lane, kFipsRoundStart[kRounds[lane]], 16);
        std::memcpy(keys + 16 * lane, kFipsRoundKey[kRounds[lane]], 16);
    }
    const __m256i result =
        _mm256_aesenc_epi128(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(state)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i *>(keys)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), result);
}

}  // namespace

int main() {
    if (!quorix::cpu::has(quorix::cpu::kAvx2 | quorix::cpu::kVaes)) {
        std::puts("this processor lacks VAES or AVX2");
        return 2;
    }
    unsigned char out[32];
    two_rounds(out);
    for (int lane = 0; lane < 2; ++lane) {
        if (std::memcmp(out + 16 * lane, kFipsRoundStart[kRounds[lane] + 1], 16) != 0) {
            std::printf("256-bit AES round: lane %d is wrong\n", lane);
            return 1;
        }
    }
    std::puts("256-bit AES round: both lanes right");
    return 0;
}
