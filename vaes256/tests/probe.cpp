// The 256-bit VAES cells and round for the suite over the table, through
// the register layout: two cells a register, two registers a row.  Built
// with the implementation's instruction-set flags.
#include "tests/implementation_probe.hpp"
#include "vaes256/vaes256_cell.hpp"

QUORIX_DECLARE_TEST_PROBE(QUORIX_ROW_NAMESPACE)

namespace quorix::QUORIX_ROW_NAMESPACE {
namespace {

void aes_round_cells(state_4x4 *st, const cell128 &key) {
    const cell128 keys[2] = {key, key};
    const yvec k = loadu(keys);
    for (int i = 0; i < 16; i += 2) storeu(&st->cell[i], aes_round(loadu(&st->cell[i]), k));
}
void double_cells(state_4x4 *st, uint64_t reduction) {
    for (int i = 0; i < 16; i += 2)
        storeu(&st->cell[i], gf128_double(loadu(&st->cell[i]), doubling_mask(reduction)));
}
void round(state_4x4 *st, RoundKey key, int index) {
    Rows s = load_rows(st);
    switch (key) {
        case RoundKey::block:
            permutation_p_4x4_st<RoundKey::block>(s, index);
            break;
        case RoundKey::length:
            permutation_p_4x4_st<RoundKey::length>(s, index);
            break;
        case RoundKey::final:
            permutation_p_4x4_st<RoundKey::final>(s, index);
            break;
    }
    store_rows(s, st);
}

}  // namespace

constinit const test::ImplementationProbe test_probe = {aes_round_cells, double_cells, round};

}  // namespace quorix::QUORIX_ROW_NAMESPACE
