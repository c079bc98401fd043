// The VAES implementation's row operations behind plain functions, for the
// tests of its own layout (rows_test.cpp).  They live in a unit of their own
// built for VAES and AVX-512F (cell_probe.cpp), which also holds the probe
// of the suite over the table; everything else in the test binary stays
// baseline, so a processor without these features reaches the tests' skip
// instead of an illegal instruction.
#pragma once

#include <cstdint>

#include "quorix/crypt_hash.h"

namespace quorix::test::vaes_probe {

// Four cells side by side, as one register holds them: cell k in lane k.
struct Lanes {
    cell128 cell[4];
};

Lanes aes_round(const Lanes &x, const Lanes &keys);
// The mixing of four rows, lane by lane; rows[j] is input and output row j.
void mix4(Lanes (&rows)[4], uint64_t reduction);

}  // namespace quorix::test::vaes_probe
