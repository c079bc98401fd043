// What every implementation of Quorix_768 offers, and how it describes
// itself.  Each implementation lives in its own namespace quorix::<name>, so
// that one test binary can run them side by side, and defines there, next to
// its code, one `Implementation` entry (QUORIX_DEFINE_IMPLEMENTATION).  The
// build's list of implementations (common/implementations.hpp) is made of
// these entries; a program links exactly one of them under the C names
// through its entry unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/cpu_features.hpp"
#include "quorix/crypt_hash.h"

namespace quorix {

// One job for an implementation's lanes: a whole message (`cells` null:
// hashed from the initial value, its digest written to `digest`), or
// `blocks` whole blocks absorbed into the cells of a streaming state (`cells`
// not null).
struct LaneJob {
    const uint8_t *data;
    uint64_t bits;     // a whole message: its length in bits
    uint64_t blocks;   // a streaming state: the whole blocks to absorb
    state_4x4 *cells;  // a streaming state: its cells, advanced in place
    uint8_t *digest;   // a whole message: where its 96 bytes go
};

struct Implementation {
    const char *name;        // for QUORIX768_IMPL, --impl and quorix768_init_named
    uint32_t needs;          // cpu::Feature bits its hash units need
    bool constant_time;      // no branch or address depends on the message or the state
    bool chosen_by_default;  // the library may pick it by itself (constant-time ones only)
    int preference;          // among those the processor runs, the highest is the default
    // The mode over a prepared buffer (same contract as the C Quorix_768).
    void (*quorix_768)(const uint8_t *prepared, uint64_t bits, uint8_t *digest, state_4x4 *work);
    // Preparation and mode (same contract as the C CryptHash_768).
    int (*crypt_hash_768)(const uint8_t *message, uint64_t bits, uint8_t *digest);
    // The two halves of the mode on cells in memory, for the streaming state.
    void (*absorb_blocks)(state_4x4 *cells, const uint8_t *data, uint64_t blocks);
    void (*finish)(state_4x4 *cells, const uint8_t *tail, std::size_t rest, uint64_t bits,
                   uint8_t *digest);
    // The many-message calls: jobs through the mode's scheduler, `lanes`
    // of them side by side (1 for an implementation without lanes of its
    // own, which runs its single-message policy on one lane).
    int lanes;
    void (*run_lanes)(const LaneJob *jobs, std::size_t count);
};

}  // namespace quorix

// The entry points of implementation `ns` (defined in its core unit by
// QUORIX_DEFINE_MODE_ENTRIES) and its description.
#define QUORIX_DECLARE_IMPLEMENTATION(ns)                                                      \
    namespace quorix::ns {                                                                     \
    void quorix_768(const uint8_t *prepared, uint64_t bits, uint8_t *digest, state_4x4 *work); \
    int crypt_hash_768(const uint8_t *message, uint64_t bits, uint8_t *digest);                \
    void absorb_blocks(state_4x4 *cells, const uint8_t *data, uint64_t blocks);                \
    void finish(state_4x4 *cells, const uint8_t *tail, std::size_t rest, uint64_t bits,        \
                uint8_t *digest);                                                              \
    void run_one_lane(const ::quorix::LaneJob *jobs, std::size_t count);                       \
    extern const ::quorix::Implementation kImplementation;                                     \
    }

// An implementation's entry, written in its namespace after its mode
// entries:
//   QUORIX_DEFINE_IMPLEMENTATION(aesni, .needs = cpu::kAesni | cpu::kAvx,
//                                .constant_time = true, .chosen_by_default = true,
//                                .preference = 30)
// (and, for an implementation with lanes of its own, .lanes = N, .run_lanes =
// its scheduler entry; the others run the scheduler on one lane), with the
// feature bits of common/cpu_features.hpp.  The entry is a constant,
// initialised before any code runs: the programs' start-up check reads it.
// It says what its row in the build says (QUORIX_ROW_*, the compile
// definitions of the core units): the same name, the namespace the row
// builds the unit for, the same features and constant time; a difference
// fails to compile.
#define QUORIX_DEFINE_IMPLEMENTATION(ns, ...)                                              \
    extern const ::quorix::Implementation kImplementation;                                 \
    constinit const ::quorix::Implementation kImplementation = [] {                        \
        struct Traits {                                                                    \
            uint32_t needs = 0;                                                            \
            bool constant_time = false;                                                    \
            bool chosen_by_default = false;                                                \
            int preference = 0;                                                            \
            int lanes = 1;                                                                 \
            void (*run_lanes)(const ::quorix::LaneJob *, std::size_t) = run_one_lane;      \
        };                                                                                 \
        constexpr Traits t{__VA_ARGS__};                                                   \
        static_assert(!t.chosen_by_default || t.constant_time,                             \
                      "the library chooses by itself only constant-time implementations"); \
        static_assert(t.lanes >= 1 && t.run_lanes != nullptr,                              \
                      "every implementation serves the many-message calls");               \
        namespace row = ::quorix::QUORIX_ROW_NAMESPACE;                                    \
        static_assert(&kImplementation == &row::kImplementation,                           \
                      "the entry is in the namespace its row builds the unit for");        \
        static_assert(std::string_view(#ns) == QUORIX_ROW_NAME,                            \
                      "an implementation is named after its folder, its row's name");      \
        static_assert(t.needs == QUORIX_ROW_NEEDS,                                         \
                      "the entry needs the features its row says (FEATURES)");             \
        static_assert(t.constant_time == QUORIX_ROW_CONSTANT_TIME,                         \
                      "the entry and its row agree on constant time (CONSTANT_TIME)");     \
        return ::quorix::Implementation{                                                   \
            #ns,          t.needs,    t.constant_time, t.chosen_by_default,                \
            t.preference, quorix_768, crypt_hash_768,  absorb_blocks,                      \
            finish,       t.lanes,    t.run_lanes};                                        \
    }();

// The C entry points of one implementation; each implementation's entry unit
// expands this once.
#define QUORIX_DEFINE_C_ENTRY(ns)                                               \
    QUORIX_DECLARE_IMPLEMENTATION(ns)                                           \
    extern "C" int CryptHash_768(const unsigned char *message, uint64_t bitlen, \
                                 unsigned char *digest) {                       \
        return quorix::ns::crypt_hash_768(message, bitlen, digest);             \
    }
#define QUORIX_DEFINE_C_CORE_ENTRY(ns)                                         \
    extern "C" void Quorix_768(const unsigned char *prepared, uint64_t bitlen, \
                               unsigned char *digest, state_4x4 *state) {      \
        quorix::ns::quorix_768(prepared, bitlen, digest, state);               \
    }
