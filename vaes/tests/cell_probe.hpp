// The VAES implementation's row operations behind plain functions, for the
// unit tests.  They live in a unit of their own built for VAES and AVX-512F
// (tests/vaes_cell_probe.cpp); everything else in the test binary stays
// baseline, so a processor without these features reaches the tests' skip
// instead of an illegal instruction.
#pragma once

#include <cstdint>

#include "common/quorix_mode.hpp"
#include "quorix/crypt_hash.h"

namespace quorix::test::vaes_probe {

// Four cells side by side, as one register holds them: cell k in lane k.
struct Lanes {
    cell128 cell[4];
};

Lanes aes_round(const Lanes &x, const Lanes &keys);
Lanes gf128_double(const Lanes &x, uint64_t reduction);
// The mixing of four rows, lane by lane; rows[j] is input and output row j.
void mix4(Lanes (&rows)[4], uint64_t reduction);
// One round of P under one of the mode's round keys on a state in memory,
// through the register layout.
void permutation_p_4x4_st(state_4x4 *st, RoundKey key, int index);

}  // namespace quorix::test::vaes_probe
