// The split implementation's exported steps as the suite over the table
// reaches them: through the C functions of quorix/split_steps.h.
#include "quorix/split_steps.h"
#include "tests/implementation_probe.hpp"

QUORIX_DECLARE_TEST_PROBE(QUORIX_ROW_NAMESPACE)

namespace quorix::QUORIX_ROW_NAMESPACE {
namespace {

void aes_round_cells(state_4x4 *st, const cell128 &key) {
    for (cell128 &c : st->cell) aesround(&c, &c, &key);
}
void double_cells(state_4x4 *st, uint64_t reduction) {
    for (cell128 &c : st->cell)
        c = reduction == kReduceMC4 ? gf128_mul_alpha_aa_MC4_st(c.low, c.high)
                                    : gf128_mul_alpha_aa_MD4_st(c.low, c.high);
}
void round(state_4x4 *st, RoundKey key, int index) {
    ::permutation_p_4x4_st(st, static_cast<uint64_t>(key), 0, index);
}

}  // namespace

constinit const test::ImplementationProbe test_probe = {aes_round_cells, double_cells, round};

}  // namespace quorix::QUORIX_ROW_NAMESPACE
