// Internal functions of the constant-time implementation, visible to the unit
// tests (hidden visibility: only the C entry points leave the objects).
#pragma once

#include <cstdint>

#include "quorix/crypt_hash.h"

namespace quorix::ct {

// `rounds` rounds of the permutation P with round indices index, index + 1,
// ..., on cells in memory (converted to the bitsliced form and back once).
void permutation_p_4x4_st(state_4x4 *st, uint64_t key_low, uint64_t key_high, int index,
                          int rounds = 1);

}  // namespace quorix::ct
