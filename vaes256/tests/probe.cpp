// Built with the 256-bit VAES implementation's instruction-set flags.
// Nothing here instantiates a template shared with the rest of the test
// binary, so no vector-built copy of a common function can be picked by the
// linker.
#include "vaes256/tests/cell_probe.hpp"

#include "vaes256/vaes256_cell.hpp"

namespace quorix::test::vaes256_probe {

Lanes gf128_double(const Lanes &x, uint64_t reduction) {
    Lanes out;
    vaes256::storeu(&out,
                    vaes256::gf128_double(vaes256::loadu(&x), vaes256::doubling_mask(reduction)));
    return out;
}

// key_low is one of the mode's round keys, 0, 3 or 4.
void permutation_p_4x4_st(state_4x4 *st, uint64_t key_low, int index) {
    vaes256::Rows s = vaes256::load_rows(st);
    if (key_low == kRoundKeyLow<RoundKey::block>)
        vaes256::permutation_p_4x4_st<RoundKey::block>(s, index);
    else if (key_low == kRoundKeyLow<RoundKey::length>)
        vaes256::permutation_p_4x4_st<RoundKey::length>(s, index);
    else
        vaes256::permutation_p_4x4_st<RoundKey::final>(s, index);
    vaes256::store_rows(s, st);
}

}  // namespace quorix::test::vaes256_probe
