// The bitsliced cells and round for the suite over the table: four cells a
// slice, at phase 0 (the folder's own tests take every phase).
#include "../ct_slice.hpp"
#include "../quorix_ct_internal.hpp"
#include "tests/implementation_probe.hpp"

QUORIX_DECLARE_TEST_PROBE(QUORIX_ROW_NAMESPACE)

namespace quorix::QUORIX_ROW_NAMESPACE {
namespace {

// Row r of *st (cells 4r to 4r + 3) through `op` on its slice at phase 0,
// which leaves it at phase `end`.
template <class Op>
void on_rows(state_4x4 *st, int end, Op op) {
    for (int r = 0; r < 4; ++r) {
        uint64_t cells[4][2];
        for (int i = 0; i < 4; ++i) {
            cells[i][0] = st->cell[4 * r + i].low;
            cells[i][1] = st->cell[4 * r + i].high;
        }
        Slice s = to_phase(to_slice(cells), 0);
        op(s);
        from_slice(from_phase(s, end), cells);
        for (int i = 0; i < 4; ++i) st->cell[4 * r + i] = cell128{cells[i][0], cells[i][1]};
    }
}

void aes_round_cells(state_4x4 *st, const cell128 &key) {
    const Slice k = to_phase(round_key_with_constant(key.low, key.high), 1);
    on_rows(st, 1, [&](Slice &s) { aes_round<0>(s, k); });
}
void double_cells(state_4x4 *st, uint64_t reduction) {
    on_rows(st, 0, [&](Slice &s) {
        s = reduction == kReduceMC4 ? gf128_double<kReduceMC4, 0>(s)
                                    : gf128_double<kReduceMD4, 0>(s);
    });
}
void round(state_4x4 *st, RoundKey key, int index) {
    permutation_p_4x4_st(st, static_cast<uint64_t>(key), 0, index);
}

}  // namespace

constinit const test::ImplementationProbe test_probe = {aes_round_cells, double_cells, round};

}  // namespace quorix::QUORIX_ROW_NAMESPACE
