// The contract every implementation of Quorix_768 satisfies, in its own
// namespace so that one test binary can run them side by side.  A program
// links exactly one of them under the C names through its entry unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorix/crypt_hash.h"

#define QUORIX_DECLARE_IMPLEMENTATION(ns)                                                      \
    namespace quorix::ns {                                                                     \
    /* The mode over a prepared buffer (same contract as the C Quorix_768). */                 \
    void quorix_768(const uint8_t *prepared, uint64_t bits, uint8_t *digest, state_4x4 *work); \
    /* Preparation and mode (same contract as the C CryptHash_768). */                         \
    int crypt_hash_768(const uint8_t *message, uint64_t bits, uint8_t *digest);                \
    /* The two halves of the mode on cells in memory, for the streaming state. */              \
    void absorb_blocks(state_4x4 *cells, const uint8_t *data, uint64_t blocks);                \
    void finish(state_4x4 *cells, const uint8_t *tail, std::size_t rest, uint64_t bits,        \
                uint8_t *digest);                                                              \
    }

QUORIX_DECLARE_IMPLEMENTATION(ref)
QUORIX_DECLARE_IMPLEMENTATION(ct)
QUORIX_DECLARE_IMPLEMENTATION(split)
QUORIX_DECLARE_IMPLEMENTATION(aesni)
QUORIX_DECLARE_IMPLEMENTATION(vaes)

// The C entry points of one implementation; each implementation's entry unit
// expands this once.
#define QUORIX_DEFINE_C_ENTRY(ns)                                               \
    extern "C" int CryptHash_768(const unsigned char *message, uint64_t bitlen, \
                                 unsigned char *digest) {                       \
        return quorix::ns::crypt_hash_768(message, bitlen, digest);             \
    }
#define QUORIX_DEFINE_C_CORE_ENTRY(ns)                                         \
    extern "C" void Quorix_768(const unsigned char *prepared, uint64_t bitlen, \
                               unsigned char *digest, state_4x4 *state) {      \
        quorix::ns::quorix_768(prepared, bitlen, digest, state);               \
    }
