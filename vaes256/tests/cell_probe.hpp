// The 256-bit VAES implementation's operations behind plain functions, for
// the unit tests.  They live in a unit of their own built for VAES and AVX2
// (tests/vaes256_cell_probe.cpp); everything else in the test binary stays
// baseline, so a processor without these features reaches the tests' skip
// instead of an illegal instruction.
#pragma once

#include <cstdint>

#include "quorix/crypt_hash.h"

namespace quorix::test::vaes256_probe {

// Two cells side by side, as one register holds them: cell k in lane k.
struct Lanes {
    cell128 cell[2];
};

Lanes gf128_double(const Lanes &x, uint64_t reduction);
// One round of P on a state in memory, through the register layout.
void permutation_p_4x4_st(state_4x4 *st, uint64_t key_low, int index);

}  // namespace quorix::test::vaes256_probe
