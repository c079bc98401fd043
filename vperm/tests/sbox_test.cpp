// This implementation's S-box is a chain of nibble lookups whose "infinity"
// index (0x90 + n) each instruction set must zero in the same way, and whose
// fixed byte permutations place the bytes by the processor's byte order.  The suite
// over the table reaches the round on random cells; here every byte value
// goes through the round in every one of the sixteen byte positions, on
// every cell position of the state, against the table-driven round.
#include <gtest/gtest.h>

#include <string>

#include "common/implementations.hpp"
#include "ref/quorix_ref_internal.hpp"
#include "tests/implementation_probe.hpp"
#include "tests/test_support.hpp"

QUORIX_DECLARE_TEST_PROBE(QUORIX_ROW_NAMESPACE)

namespace quorix::test {
namespace {

// The implementation of this folder, as its row names it.
namespace impl = ::quorix::QUORIX_ROW_NAMESPACE;

TEST(QUORIX_ROW_SUITE(Sbox), EveryByteInEveryPositionMatchesReference) {
    const Implementation &entry = implementation(QUORIX_ROW_NAME);
    if (!runs_here(entry)) GTEST_SKIP() << unavailable_reason(entry);
    // State k holds byte 16 c + (b + k) % 16 at byte b of cell c: over the
    // sixteen states every value meets every byte position.
    for (int k = 0; k < 16; ++k) {
        uint8_t bytes[16][16];
        for (int c = 0; c < 16; ++c)
            for (int b = 0; b < 16; ++b) bytes[c][b] = static_cast<uint8_t>(16 * c + (b + k) % 16);
        state_4x4 got;
        for (int c = 0; c < 16; ++c) got.cell[c] = cell_from_bytes(bytes[c]);
        const state_4x4 in = got;
        const cell128 key{0x0706050403020100ull + static_cast<uint64_t>(k), 0x0f0e0d0c0b0a0908ull};
        impl::test_probe.aes_round_cells(&got, key);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(to_hex(got.cell[c]), to_hex(ref::aesround(in.cell[c], key)))
                << "state " << k << ", cell " << c;
    }
}

}  // namespace
}  // namespace quorix::test
