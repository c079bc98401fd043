// The 256-bit VAES cells and round for the suite over the table, through
// the register layout: two cells a register, two registers a row.  Built
// with the implementation's instruction-set flags.
#include "tests/row_probe_ops.hpp"
#include "../vaes256_cell.hpp"

QUORIX_DECLARE_TEST_PROBE(QUORIX_ROW_NAMESPACE)
constinit const quorix::test::ImplementationProbe quorix::QUORIX_ROW_NAMESPACE::test_probe =
    quorix::test::RowProbeOf<quorix::QUORIX_ROW_NAMESPACE::Ops>::probe;
