// The AES-NI cell operations behind plain functions, for the unit tests.
// They live in a unit of their own built for AES-NI and AVX
// (tests/aesni_cell_probe.cpp); everything else in the test binary stays
// baseline, so a processor without these features reaches the tests' skip
// instead of an illegal instruction.
#pragma once

#include <cstdint>

#include "quorix/crypt_hash.h"

namespace quorix::test::aesni_probe {

cell128 aes_round(const cell128 &x, const cell128 &key);
// The key as the mode builds it: only its low word, placed in a register.
cell128 aes_round_low_key(const cell128 &x, uint64_t key_low);
cell128 gf128_double(const cell128 &x, uint64_t reduction);

}  // namespace quorix::test::aesni_probe
