// Built with the VAES implementation's instruction-set flags.  Nothing here
// instantiates a template shared with the rest of the test binary, so no
// vector-built copy of a common function can be picked by the linker.
#include "cell_probe.hpp"

#include "tests/row_probe_ops.hpp"
#include "../vaes_cell.hpp"

namespace quorix::test::vaes_probe {

using QUORIX_ROW_NAMESPACE::Ops;

Lanes aes_round(const Lanes &x, const Lanes &keys) {
    Lanes out;
    Ops::storeu(&out, Ops::aes_round(Ops::loadu(&x), Ops::loadu(&keys)));
    return out;
}

void mix4(Lanes (&rows)[4], uint64_t reduction) {
    Ops::Row r0 = Ops::load_row(rows[0].cell), r1 = Ops::load_row(rows[1].cell);
    Ops::Row r2 = Ops::load_row(rows[2].cell), r3 = Ops::load_row(rows[3].cell);
    Ops::mix4(r0, r1, r2, r3, Ops::doubling_mask(reduction));
    Ops::store_row(rows[0].cell, r0);
    Ops::store_row(rows[1].cell, r1);
    Ops::store_row(rows[2].cell, r2);
    Ops::store_row(rows[3].cell, r3);
}

}  // namespace quorix::test::vaes_probe

// The suite's probe: four cells a register, one row a register.
QUORIX_DECLARE_TEST_PROBE(QUORIX_ROW_NAMESPACE)
constinit const quorix::test::ImplementationProbe quorix::QUORIX_ROW_NAMESPACE::test_probe =
    quorix::test::RowProbeOf<quorix::QUORIX_ROW_NAMESPACE::Ops>::probe;
