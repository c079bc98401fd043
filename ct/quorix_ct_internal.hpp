// Internal functions of the constant-time implementation, visible to the unit
// tests (hidden visibility: only the C entry points leave the objects).
#pragma once

#include <cstdint>

#include "quorix/crypt_hash.h"

namespace quorix::ct {

// One round of the permutation P on cells in memory (converted to the
// bitsliced form and back).
void permutation_p_4x4_st(state_4x4 *st, uint64_t key_low, uint64_t key_high, int index);

}  // namespace quorix::ct
