// The reference's cells and round for the suite over the table.
#include "../quorix_ref_internal.hpp"
#include "tests/implementation_probe.hpp"

// Adapts the reference's by-value cell functions and its round to the in-place, whole-state
// signatures that test_probe collects for the suite.
QUORIX_DECLARE_TEST_PROBE(QUORIX_ROW_NAMESPACE)

namespace quorix::QUORIX_ROW_NAMESPACE {
namespace {

void aes_round_cells(state_4x4 *st, const cell128 &key) {
    for (cell128 &c : st->cell) c = aesround(c, key);
}
// Only kReduceMC4 selects the column doubling; any other value gets the diagonal one.
void double_cells(state_4x4 *st, uint64_t reduction) {
    for (cell128 &c : st->cell)
        c = reduction == kReduceMC4 ? gf128_mul_alpha_aa_MC4_st(c) : gf128_mul_alpha_aa_MD4_st(c);
}
void round(state_4x4 *st, RoundKey key, int index) {
    // The enumerator's value is the key's low word; the high word stays 0, as in RefPolicy's
    // rounds.
    permutation_p_4x4_st(st, static_cast<uint64_t>(key), 0, index);
}

}  // namespace

constinit const test::ImplementationProbe test_probe = {aes_round_cells, double_cells, round};

}  // namespace quorix::QUORIX_ROW_NAMESPACE
