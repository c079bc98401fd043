// Built with the ARMv8 implementation's instruction-set flags.  Nothing here
// instantiates a template shared with the rest of the test binary, so no
// copy of a common function built for the extension can be picked by the
// linker.
#include "tests/armv8_cell_probe.hpp"

#include "armv8/armv8_cell.hpp"

namespace quorix::test::armv8_probe {

cell128 aes_round(const cell128 &x, const cell128 &key) {
    cell128 out;
    armv8::store_cell(&out, armv8::aes_round(armv8::load_cell(&x), armv8::load_cell(&key)));
    return out;
}

cell128 aes_round_low_key(const cell128 &x, uint64_t key_low) {
    cell128 out;
    armv8::store_cell(&out, armv8::aes_round(armv8::load_cell(&x), armv8::low_lane(key_low)));
    return out;
}

cell128 gf128_double(const cell128 &x, uint64_t reduction) {
    cell128 out;
    armv8::store_cell(&out,
                      armv8::gf128_double(armv8::load_cell(&x), armv8::doubling_mask(reduction)));
    return out;
}

}  // namespace quorix::test::armv8_probe
