// Deterministic random bit generator of the KAT messages: an SM3 Hash_DRBG
// (NIST SP 800-90A Hash_DRBG with SM3, seedlen 440 bits) reduced to
// instantiation and generation.  The same seed always yields the same bit
// stream, which is what makes the KAT files reproducible.
//
// Bit order: bit i of the output is bit 7 - (i mod 8) of byte floor(i / 8),
// most significant bit first, as for the hash's messages.
#pragma once

#include <stdint.h>

extern "C" {

// Generator state: three 440-bit unsigned integers, each stored big-endian
// (byte 0 most significant).  A plain value without pointers, owned by its
// user; all zero means "not instantiated".
typedef struct SM3_DRNG_State {
    uint8_t V[55];
    uint8_t C[55];
    uint8_t reseed_counter[55];
} SM3_DRNG_State;

// Instantiates `state` from the `seed_len` bytes of `seed` (the whole seed
// material: no nonce, no personalisation string).  Returns 0, or -2 after
// printing an error message when a working buffer cannot be allocated; the
// state is then all zero.
int init_random_number(SM3_DRNG_State *state, const uint8_t *seed, uint64_t seed_len);

// Writes the next `nbits` bits of the stream to `output` (ceil(nbits / 8)
// bytes; the bits of the last byte beyond the request are cleared, later
// bytes are not touched) and advances the state, also when nbits is 0.
// Any request size is served in one call.  Always returns 0.
int get_random_number(SM3_DRNG_State *state, uint8_t *output, uint64_t nbits);
}

namespace quorix::kat {
// init_random_number without the error message, for a generator whose
// failure the program reports elsewhere (the one instantiated ahead of a
// suite, which instantiates its own in its turn).
int init_random_number_quietly(SM3_DRNG_State *state, const uint8_t *seed, uint64_t seed_len);

// One request served in parts, for threads that share its work: the output
// blocks are independent of one another, so any part can be made at any
// time, in any order, by any thread.  get_random_part writes bytes
// [offset, offset + bytes) of what the next get_random_number would write
// (offset a multiple of 32; the part ends on a multiple of 32 or where the
// request ends) without changing the state.  Once every part is written,
// end_random_request(state, output, nbits) finishes the request exactly as
// get_random_number(state, output, nbits) would have.
void get_random_part(const SM3_DRNG_State *state, uint64_t offset, uint8_t *output, uint64_t bytes);
void end_random_request(SM3_DRNG_State *state, uint8_t *output, uint64_t nbits);
}  // namespace quorix::kat

static_assert(sizeof(SM3_DRNG_State) == 165, "the state is three 55-byte integers");
