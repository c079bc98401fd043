// The probe of tests/implementation_probe.hpp for an implementation that
// holds the state as rows of cells (common/vector_rows.hpp): the AES round
// and the doubling on each of its vector registers in turn, so that every
// lane of a register is exercised, and the round through its rows.  Included
// only by the probe units, which are built with the implementation's
// instruction-set flags; everything here has internal linkage.
#pragma once

#include "common/vector_rows.hpp"
#include "tests/implementation_probe.hpp"

namespace quorix::test {
namespace {

// Ops also supplies `vec`, one vector register of whole cells, with
// loadu(const void *), storeu(void *, vec), aes_round(vec cells, vec keys)
// and gf128_double(vec, mask).
template <class Ops>
struct RowProbeOf {
    using vec = typename Ops::vec;
    static constexpr int kCells = sizeof(vec) / sizeof(cell128);  // per register
    static_assert(kCells * sizeof(cell128) == sizeof(vec) && 16 % kCells == 0);

    static void aes_round_cells(state_4x4 *st, const cell128 &key) {
        cell128 keys[kCells];
        for (cell128 &k : keys) k = key;
        const vec k = Ops::loadu(keys);
        for (int i = 0; i < 16; i += kCells)
            Ops::storeu(&st->cell[i], Ops::aes_round(Ops::loadu(&st->cell[i]), k));
    }
    static void double_cells(state_4x4 *st, uint64_t reduction) {
        for (int i = 0; i < 16; i += kCells)
            Ops::storeu(&st->cell[i],
                        Ops::gf128_double(Ops::loadu(&st->cell[i]), Ops::doubling_mask(reduction)));
    }
    static constexpr ImplementationProbe probe = {aes_round_cells, double_cells,
                                                  policy_round<VectorRows<Ops>>};
};

}  // namespace
}  // namespace quorix::test
