// Test access to helpers that are file-local in the KAT programs.  The
// definitions exist only in builds with QUORIX_KAT_TEST_HOOKS defined (the
// unit tests); the programs contain none of them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "test/kat_generator/kat_platform.hpp"

namespace quorix::kat_test {

// SM3 of the first `bitlen` bits of `message`.
void sm3(const uint8_t *message, uint64_t bitlen, uint8_t digest[32]);

// The SM3 compression function over `nblocks` >= 1 blocks of 64 bytes.
void sm3_compress(uint32_t chain[8], const uint8_t *blocks, uint64_t nblocks);

// The vector SM3 of `lanes` (8 or 16) lanes: compresses that many padded
// 64-byte blocks from the SM3 initial value and writes their digests one
// after another.  False, with nothing written, when this processor cannot run
// that width.
bool sm3_one_block_lanes(int lanes, const uint8_t *blocks, uint8_t *digests);

// How many output blocks of the generator are hashed at once: 1 (scalar
// SM3 alone), or the lanes of the vector SM3 chosen for this processor.
int sm3_lanes();
// Makes the generator hash `lanes` output blocks at once from now on: 1 for
// the scalar SM3 alone, or 8 or 16 for the vector SM3 of that width.  False,
// with nothing changed, when this processor cannot run that width.
bool use_sm3_lanes(int lanes);

// Runs the handler that Ctrl-C (SIGINT, or CTRL_C_EVENT on Windows) runs
// while `temp` is written, then closes `temp`'s stream and lock as the end of
// the process would, but without ending this process.  True when the
// handler passed the event on to end the process as it would have without
// the handler (it re-raised the signal; it returned FALSE).
bool interrupt_writer(quorix::kat::TemporaryFile &temp);

// The progress line of the full-run entry (its call counter is process-wide).
void progress_bar(const char *name);

}  // namespace quorix::kat_test
