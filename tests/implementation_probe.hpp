// What the suite over the table (tests/table_test.cpp) needs from an
// implementation beyond its entry: its own cell arithmetic and round, reached
// through a state in memory, so that every cell position of its register
// layout is exercised.  Each implementation's tests/probe.cpp defines
// quorix::<name>::test_probe, in a unit built with the implementation's
// instruction-set flags.  The probe is a constant (nothing runs before the
// suite's processor check), and its functions have internal linkage, so that
// no copy built with those flags can be picked by the linker for the rest of
// the test binary.
#pragma once

#include <cstdint>

#include "common/quorix_tables.hpp"
#include "quorix/crypt_hash.h"

namespace quorix::test {

struct ImplementationProbe {
    // The AES round of every cell of *st under `key`.
    void (*aes_round_cells)(state_4x4 *st, const cell128 &key);
    // Every cell of *st multiplied by alpha modulo the polynomial whose low
    // terms are `reduction` (kReduceMC4 or kReduceMD4).
    void (*double_cells)(state_4x4 *st, uint64_t reduction);
    // One round of P under the mode's round key `key` with round index
    // `index` (0 to 14, the indices the mode uses).
    void (*round)(state_4x4 *st, RoundKey key, int index);
};

namespace {

// The probe's round for an implementation with a mode policy P: the state
// taken up from memory, one round under the key named at run time, and put
// back.  Internal linkage: each probe unit instantiates it with its flags.
template <class P>
void policy_round(state_4x4 *st, RoundKey key, int index) {
    typename P::State s = P::load(st);
    switch (key) {
        case RoundKey::block:
            P::template round<RoundKey::block>(s, index);
            break;
        case RoundKey::length:
            P::template round<RoundKey::length>(s, index);
            break;
        case RoundKey::final:
            P::template round<RoundKey::final>(s, index);
            break;
    }
    P::store(s, st);
}

}  // namespace
}  // namespace quorix::test

// The tests of an implementation's own folder (<name>/tests/: its probe and
// the tests of its layout) are built with QUORIX_ROW_NAMESPACE, the name of
// the row they belong to (quorix_implementation_tests()), and name their
// implementation through it alone: in its namespace's place
// (namespace impl = ::quorix::QUORIX_ROW_NAMESPACE;), and in their suite
// names through QUORIX_ROW_SUITE(Slice), which is ctSlice for ct.  A copy of
// the folder under another name then tests the copy, not the original.
#define QUORIX_ROW_PASTE_(a, b) a##b
#define QUORIX_ROW_PASTE(a, b) QUORIX_ROW_PASTE_(a, b)
#define QUORIX_ROW_SUITE(suite) QUORIX_ROW_PASTE(QUORIX_ROW_NAMESPACE, suite)

#define QUORIX_DECLARE_TEST_PROBE(ns)                            \
    namespace quorix::ns {                                       \
    extern const ::quorix::test::ImplementationProbe test_probe; \
    }
