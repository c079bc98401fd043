// The probe functions of tests/cell_probe.hpp over an implementation's cell
// operations (see common/vector_cells.hpp).  Included only by the probe
// units, which are built with the implementation's instruction-set flags;
// everything here has internal linkage, so no copy built with those flags
// can be picked by the linker for the rest of the test binary.
#pragma once

#include "tests/cell_probe.hpp"

namespace quorix::test {
namespace {

template <class Ops>
struct CellProbeOf {
    static cell128 aes_round(const cell128 &x, const cell128 &key) {
        cell128 out;
        Ops::store_cell(&out, Ops::aes_round(Ops::load_cell(&x), Ops::load_cell(&key)));
        return out;
    }
    static cell128 aes_round_low_key(const cell128 &x, uint64_t key_low) {
        cell128 out;
        Ops::store_cell(&out, Ops::aes_round(Ops::load_cell(&x), Ops::low_lane(key_low)));
        return out;
    }
    static cell128 gf128_double(const cell128 &x, uint64_t reduction) {
        cell128 out;
        Ops::store_cell(&out, Ops::gf128_double(Ops::load_cell(&x), Ops::doubling_mask(reduction)));
        return out;
    }
    static constexpr CellProbe table = {aes_round, aes_round_low_key, gf128_double};
};

}  // namespace
}  // namespace quorix::test
