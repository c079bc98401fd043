// Built with the vector-permute implementation's instruction-set flags.
#include "tests/cell_probe_ops.hpp"
#include "vperm/vperm_cell.hpp"

QUORIX_DECLARE_TEST_PROBE(vperm)
constinit const quorix::test::ImplementationProbe quorix::vperm::test_probe =
    quorix::test::CellProbeOf<quorix::vperm::Ops>::probe;
