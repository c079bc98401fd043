// Start-up check for the programs built for newer processors.  This unit is
// compiled for the baseline processor and runs as a high-priority constructor,
// before main and before any static initialiser of code built with AVX2, so a
// processor without the features gets a clear message instead of an
// illegal-instruction crash.
//
// Compile definitions: QUORIX_PROGRAM (name used in the message),
// QUORIX_FAIL_STATUS (the program's failure exit status), and
// QUORIX_NEEDS_AVX2 / QUORIX_NEEDS_AESNI / QUORIX_NEEDS_VAES_AVX512 (x86-64)
// and QUORIX_NEEDS_AES (AArch64) for what the program needs.  Features masked
// with QUORIX768_CPU_DISABLE count as missing.
#include <unistd.h>

#include <cstdio>

#include "common/cpu_features.hpp"

namespace {

__attribute__((constructor(101))) void check_processor() {
    const char *missing = nullptr;
#if defined(QUORIX_NEEDS_AESNI)
    if (!quorix::cpu::has_aesni())
        missing = "AES-NI";
    else if (!quorix::cpu::has_avx())
        missing = "AVX (enabled by the operating system)";
#endif
#if defined(QUORIX_NEEDS_AVX2)
    if (missing == nullptr && !quorix::cpu::has_avx2()) missing = "AVX2";
#endif
#if defined(QUORIX_NEEDS_VAES_AVX512)
    if (missing == nullptr && !quorix::cpu::has_avx512f())
        missing = "AVX-512F (enabled by the operating system)";
    else if (missing == nullptr && !quorix::cpu::has_vaes())
        missing = "VAES";
#endif
#if defined(QUORIX_NEEDS_AES)
    if (!quorix::cpu::has_aes()) missing = "the AES instructions (ARMv8 Cryptography Extensions)";
#endif
    if (missing != nullptr) {
        std::fprintf(stderr, "%s: this processor lacks %s, which this build requires\n",
                     QUORIX_PROGRAM, missing);
        _exit(QUORIX_FAIL_STATUS);
    }
}

}  // namespace
