// Built with the vector-permute implementation's instruction-set flags.
#include "../vperm_cell.hpp"
#include "tests/cell_probe_ops.hpp"

QUORIX_DECLARE_TEST_PROBE(QUORIX_ROW_NAMESPACE)
constinit const quorix::test::ImplementationProbe quorix::QUORIX_ROW_NAMESPACE::test_probe =
    quorix::test::CellProbeOf<quorix::QUORIX_ROW_NAMESPACE::Ops>::probe;
