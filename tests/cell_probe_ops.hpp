// The probe of tests/implementation_probe.hpp for an implementation that
// holds one cell per vector register (common/vector_cells.hpp).  Included
// only by the probe units, which are built with the implementation's
// instruction-set flags; everything here has internal linkage.
#pragma once

#include "common/vector_cells.hpp"
#include "tests/implementation_probe.hpp"

namespace quorix::test {
namespace {

template <class Ops>
struct CellProbeOf {
    using Cells = VectorCells<Ops>;
    static void aes_round_cells(state_4x4 *st, const cell128 &key) {
        for (cell128 &c : st->cell)
            Ops::store_cell(&c, Ops::aes_round(Ops::load_cell(&c), Ops::load_cell(&key)));
    }
    static void double_cells(state_4x4 *st, uint64_t reduction) {
        for (cell128 &c : st->cell)
            Ops::store_cell(&c,
                            Ops::gf128_double(Ops::load_cell(&c), Ops::doubling_mask(reduction)));
    }
    static constexpr ImplementationProbe probe = {aes_round_cells, double_cells,
                                                  policy_round<Cells>};
};

}  // namespace
}  // namespace quorix::test
