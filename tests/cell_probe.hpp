// The cell operations of the implementations that hold one cell per vector
// register, behind plain function pointers for the unit tests.  Each table is
// defined in a unit of its own built with its implementation's
// instruction-set flags (<impl>/tests/cell_probe.cpp); everything else in the
// test binary stays baseline, so a processor without these features reaches
// the tests' skip instead of an illegal instruction.
#pragma once

#include <cstdint>

#include "quorix/crypt_hash.h"

namespace quorix::test {

struct CellProbe {
    cell128 (*aes_round)(const cell128 &x, const cell128 &key);
    // The key as the mode builds it: only its low word, placed in a register.
    cell128 (*aes_round_low_key)(const cell128 &x, uint64_t key_low);
    cell128 (*gf128_double)(const cell128 &x, uint64_t reduction);
};

}  // namespace quorix::test
