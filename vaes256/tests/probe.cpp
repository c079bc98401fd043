// The 256-bit VAES cells and round for the suite over the table, through
// the register layout: two cells a register, two registers a row.  Built
// with the implementation's instruction-set flags.
#include "tests/row_probe_ops.hpp"
#include "vaes256/vaes256_cell.hpp"

QUORIX_DECLARE_TEST_PROBE(vaes256)
constinit const quorix::test::ImplementationProbe quorix::vaes256::test_probe =
    quorix::test::RowProbeOf<quorix::vaes256::Ops>::probe;
