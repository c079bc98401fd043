// The benchmark's round loop, on its own so that its bounds can be tested
// without running billions of rounds.
#pragma once

#include <cstdint>

namespace quorix::tools {

// Calls measure(round) for round = first, first + 1, ..., last; not at all
// when first > last.  The counter is wider than the rounds: a 32-bit one
// would wrap to 0 after last = 2^32 - 1 (the count that "-1" parses to) and
// never end.
template <class Measure>
void for_each_round(uint32_t first, uint32_t last, Measure &&measure) {
    for (uint64_t round = first; round <= last; ++round) measure(static_cast<uint32_t>(round));
}

}  // namespace quorix::tools
