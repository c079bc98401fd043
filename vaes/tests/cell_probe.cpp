// Built with the VAES implementation's instruction-set flags.  Nothing here
// instantiates a template shared with the rest of the test binary, so no
// vector-built copy of a common function can be picked by the linker.
#include "vaes/tests/cell_probe.hpp"

#include "tests/implementation_probe.hpp"
#include "vaes/vaes_cell.hpp"

namespace quorix::test::vaes_probe {

Lanes aes_round(const Lanes &x, const Lanes &keys) {
    Lanes out;
    vaes::storeu(&out, vaes::aes_round(vaes::loadu(&x), vaes::loadu(&keys)));
    return out;
}

void mix4(Lanes (&rows)[4], uint64_t reduction) {
    vaes::zvec r0 = vaes::loadu(&rows[0]), r1 = vaes::loadu(&rows[1]);
    vaes::zvec r2 = vaes::loadu(&rows[2]), r3 = vaes::loadu(&rows[3]);
    vaes::mix4(r0, r1, r2, r3, vaes::doubling_mask(reduction));
    vaes::storeu(&rows[0], r0);
    vaes::storeu(&rows[1], r1);
    vaes::storeu(&rows[2], r2);
    vaes::storeu(&rows[3], r3);
}

}  // namespace quorix::test::vaes_probe

// The suite's probe: four cells a register, one row a register.
QUORIX_DECLARE_TEST_PROBE(QUORIX_ROW_NAMESPACE)

namespace quorix::QUORIX_ROW_NAMESPACE {
namespace {

void aes_round_cells(state_4x4 *st, const cell128 &key) {
    const cell128 keys[4] = {key, key, key, key};
    const zvec k = loadu(keys);
    for (int r = 0; r < 4; ++r) storeu(&st->cell[4 * r], aes_round(loadu(&st->cell[4 * r]), k));
}
void double_cells(state_4x4 *st, uint64_t reduction) {
    for (int r = 0; r < 4; ++r)
        storeu(&st->cell[4 * r], gf128_double(loadu(&st->cell[4 * r]), doubling_mask(reduction)));
}
void round(state_4x4 *st, RoundKey key, int index) {
    Rows rows = load_rows(st);
    switch (key) {
        case RoundKey::block:
            permutation_p_4x4_st<RoundKey::block>(rows, index);
            break;
        case RoundKey::length:
            permutation_p_4x4_st<RoundKey::length>(rows, index);
            break;
        case RoundKey::final:
            permutation_p_4x4_st<RoundKey::final>(rows, index);
            break;
    }
    store_rows(rows, st);
}

}  // namespace

constinit const test::ImplementationProbe test_probe = {aes_round_cells, double_cells, round};

}  // namespace quorix::QUORIX_ROW_NAMESPACE
