// Test access to helpers that are file-local in the KAT programs.  The
// definitions exist only in builds with QUORIX_KAT_TEST_HOOKS defined (the
// unit tests); the programs contain none of them.
#pragma once

#include <cstdint>
#include <cstdio>

namespace quorix::kat_test {

// SM3 of the first `bitlen` bits of `message`.
void sm3(const uint8_t *message, uint64_t bitlen, uint8_t digest[32]);

// The SM3 compression function over `nblocks` >= 1 blocks of 64 bytes.
void sm3_compress(uint32_t chain[8], const uint8_t *blocks, uint64_t nblocks);

// Closes the stream of a KAT file: true when everything written reached it.
bool close_complete(FILE *file);

// The progress line of the full-run entry (its call counter is process-wide).
void progress_bar(const char *name);

}  // namespace quorix::kat_test
