// The intermediate values of one Quorix_768 hash, as text.  The hash is run
// by the mode's own schedule (common/quorix_mode.hpp) with every step a call
// of the split implementation's exported step functions, so the trace shows
// exactly what those functions compute, one line group per call.
//
// Layout (implementers/intermediate/README.md explains it for readers):
// every state is four lines, one per row, each row four cells labelled by
// their index, each cell its 16 bytes in memory order (FIPS 197 byte order)
// as 32 hex digits.
#pragma once

#include <cstdint>
#include <cstdio>

#include "quorix/crypt_hash.h"

namespace quorix::implementers {

enum class TraceDetail {
    steps,   // the state after each of the four steps of every round
    rounds,  // the state after each round only
};

// What the trace ends with: the final state (all 16 cells) and the digest.
struct TraceResult {
    state_4x4 final_state;
    unsigned char digest[QUORIX_768_DIGEST_BYTES];
};

// Writes the trace of the `bits`-bit message (ceil(bits / 8) bytes; bits of
// the last byte beyond the message are ignored) to `out`.  Returns false when
// the text could not be written.  Not reentrant: the trace keeps its context
// in one static value while it runs.
bool write_trace(std::FILE *out, const unsigned char *message, uint64_t bits, TraceDetail detail,
                 TraceResult &result);

}  // namespace quorix::implementers
