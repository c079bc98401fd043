// Built with the AES-NI implementation's instruction-set flags.  Nothing here
// instantiates a template shared with the rest of the test binary, so no
// vector-built copy of a common function can be picked by the linker.
#include "tests/aesni_cell_probe.hpp"

#include "aesni/aesni_cell.hpp"

namespace quorix::test::aesni_probe {

cell128 aes_round(const cell128 &x, const cell128 &key) {
    cell128 out;
    aesni::storeu(&out, aesni::aes_round(aesni::loadu(&x), aesni::loadu(&key)));
    return out;
}

cell128 aes_round_low_key(const cell128 &x, uint64_t key_low) {
    cell128 out;
    aesni::storeu(&out, aesni::aes_round(aesni::loadu(&x), aesni::low_lane(key_low)));
    return out;
}

cell128 gf128_double(const cell128 &x, uint64_t reduction) {
    cell128 out;
    aesni::storeu(&out, aesni::gf128_double(aesni::loadu(&x), aesni::doubling_mask(reduction)));
    return out;
}

}  // namespace quorix::test::aesni_probe
