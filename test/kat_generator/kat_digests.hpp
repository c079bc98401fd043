// Where the suites' long computations come from: the digests of a large
// suite's three messages and the chain of KAT_Loop.  The suites write the
// records; one of two units, linked in with the program, computes them:
// - kat_digests_here.cpp: everything on the suite's thread, in the suite's
//   buffers, with CryptHash, in the order of the records (every program on
//   one implementation);
// - kat_digests_ahead.cpp: kat_auto, on the library: the messages in lanes of
//   the library's many-message call on two threads, KAT_Loop's chain beside
//   KAT_2_33's messages or ahead on a second core.
// Both give the same digests, messages and failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quorix/crypt_hash.h"
#include "test/kat_generator/drng.hpp"

namespace quorix::kat {

inline constexpr int kDigestBits = QUORIX_768_DIGEST_BITS;
inline constexpr std::size_t kDigestBytes = QUORIX_768_DIGEST_BYTES;

// The 64-byte seed of a suite: its name, the first eight characters of its
// file name ("KAT_2_12_..."), eight times.
inline constexpr std::size_t kSeedBytes = 64;
inline constexpr std::size_t kSuiteNameChars = 8;
inline void suite_seed(const char *file_prefix, uint8_t seed[kSeedBytes]) {
    for (std::size_t k = 0; k < kSeedBytes; k += kSuiteNameChars)
        std::memcpy(seed + k, file_prefix, kSuiteNameChars);
}

// ---------------------------------------------------------------------------
// Large suites

inline constexpr uint64_t kBits2_23 = uint64_t{1} << 23;
inline constexpr uint64_t kBits2_33 = uint64_t{1} << 33;

// A large suite's messages in the order of their records: all zero, all one,
// then random.
inline constexpr int kLargeMessages = 3;
inline constexpr uint8_t kConstantFill[2] = {0x00, 0xFF};
inline constexpr int kRandomMessage = 2;

struct LargeDigests {
    uint8_t digest[kLargeMessages][kDigestBytes];
    int hashed = 0;  // messages 0 to hashed - 1 have their digest; the next one's hash failed
};

// The digests of the three messages of `bits` bits (whole bytes, at most
// 2^33), the random one the next request of `state`, which advances past it
// (unless a hash failed before the random message was due).  `message` is
// the suite's zero-filled buffer of bits / 8 bytes: on return it holds the
// random message's first and last eight bytes at their places, which is all
// its record shows.  Reports progress in bytes, four times the buffer in all.
void large_digests(SM3_DRNG_State *state, uint8_t *message, uint64_t bits, LargeDigests &out);

// ---------------------------------------------------------------------------
// KAT_Loop

inline constexpr uint64_t kLoopBits = 8192;
inline constexpr std::size_t kLoopBytes = kLoopBits / 8;
inline constexpr long kLoopIterations = 1000000;

enum class Chain { complete, hash_failed, stopped };

// One step of the chain: the message rotated left by 768 bits (through
// `save`), the last digest XORed into its start.
inline void next_chain_message(uint8_t *message, uint8_t *save, const uint8_t *digest) {
    std::memcpy(save, message, kDigestBytes);
    std::memmove(message, message + kDigestBytes, kLoopBytes - kDigestBytes);
    std::memcpy(message + kLoopBytes - kDigestBytes, save, kDigestBytes);
    for (std::size_t j = 0; j < kDigestBytes; ++j) message[j] ^= digest[j];
}

// The chain from `message`: digest <- its hash, then a million times the next
// message and its hash.  Every hash is checked: a failed one would leave a
// stale digest in the chain.  `report`(hashes done) is called after each
// hash but the first and returns false to stop the chain there.
template <class Report>
Chain hash_chain(uint8_t *message, uint8_t *save, uint8_t *digest, Report report) {
    if (CryptHash(kDigestBits, message, kLoopBits, digest) != 0) return Chain::hash_failed;
    for (long i = 0; i < kLoopIterations; ++i) {
        next_chain_message(message, save, digest);
        if (CryptHash(kDigestBits, message, kLoopBits, digest) != 0) return Chain::hash_failed;
        if (!report(static_cast<uint64_t>(i) + 2)) return Chain::stopped;
    }
    return Chain::complete;
}

// KAT_Loop's chain from its initial message in `message` (kLoopBytes),
// through `save` (kDigestBytes); the last digest in `digest`.  Reports
// progress in hashes.  Never stopped: complete or hash_failed.
Chain loop_chain(uint8_t *message, uint8_t *save, uint8_t *digest);

// ---------------------------------------------------------------------------
// The run

// The driver says which of KAT_2_33 and KAT_Loop will run (unless a suite
// fails) before the first suite, and ends the work ahead, finished or not,
// after the last one.
void work_ahead_begin(bool kat_2_33, bool kat_loop);
void work_ahead_end();

}  // namespace quorix::kat
