// Built with the VAES implementation's instruction-set flags.  Nothing here
// instantiates a template shared with the rest of the test binary, so no
// vector-built copy of a common function can be picked by the linker.
#include "vaes/tests/cell_probe.hpp"

#include "vaes/vaes_cell.hpp"

namespace quorix::test::vaes_probe {

Lanes aes_round(const Lanes &x, const Lanes &keys) {
    Lanes out;
    vaes::storeu(&out, vaes::aes_round(vaes::loadu(&x), vaes::loadu(&keys)));
    return out;
}

Lanes gf128_double(const Lanes &x, uint64_t reduction) {
    Lanes out;
    vaes::storeu(&out, vaes::gf128_double(vaes::loadu(&x), vaes::doubling_mask(reduction)));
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

void permutation_p_4x4_st(state_4x4 *st, RoundKey key, int index) {
    vaes::Rows rows = vaes::load_rows(st);
    switch (key) {
        case RoundKey::block:
            vaes::permutation_p_4x4_st<RoundKey::block>(rows, index);
            break;
        case RoundKey::length:
            vaes::permutation_p_4x4_st<RoundKey::length>(rows, index);
            break;
        case RoundKey::final:
            vaes::permutation_p_4x4_st<RoundKey::final>(rows, index);
            break;
    }
    vaes::store_rows(rows, st);
}

}  // namespace quorix::test::vaes_probe
