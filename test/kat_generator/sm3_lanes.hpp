// SM3 of several one-block messages at once, one message per vector lane,
// for the generator's output blocks (each is SM3 of a 440-bit value, so one
// padded block).  Each function is built with its own instruction-set flags
// and must be called only after the processor check named with it
// (common/cpu_features.hpp).
#pragma once

#include <cstdint>

namespace quorix::kat {

// 16 lanes; needs cpu::has(cpu::kAvx512).
inline constexpr int kSm3LanesAvx512 = 16;
// 8 lanes; needs cpu::has(cpu::kAvx2).
inline constexpr int kSm3LanesAvx2 = 8;

// Compresses each of `lanes` padded 64-byte blocks (one after another in
// `blocks`) from the SM3 initial value, and writes the `lanes` 32-byte digests
// one after another to `digests`.  The buffers may be unaligned and must not
// overlap.
void sm3_one_block_avx512(const uint8_t *blocks, uint8_t *digests);
void sm3_one_block_avx2(const uint8_t *blocks, uint8_t *digests);

}  // namespace quorix::kat
