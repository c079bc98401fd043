// The ARMv8 cell operations behind plain functions, for the unit tests.  They
// live in a unit of their own built with the Cryptography Extensions
// (tests/armv8_cell_probe.cpp); everything else in the test binary stays
// baseline, so a processor without the AES instructions reaches the tests'
// skip instead of an illegal instruction.
#pragma once

#include <cstdint>

#include "quorix/crypt_hash.h"

namespace quorix::test::armv8_probe {

cell128 aes_round(const cell128 &x, const cell128 &key);
cell128 aes_round_low_key(const cell128 &x, uint64_t key_low);
cell128 gf128_double(const cell128 &x, uint64_t reduction);

}  // namespace quorix::test::armv8_probe
