// Built with the POWER8 implementation's instruction-set flags.
#include "power8/power8_cell.hpp"
#include "tests/cell_probe_ops.hpp"

QUORIX_DECLARE_TEST_PROBE(power8)
constinit const quorix::test::ImplementationProbe quorix::power8::test_probe =
    quorix::test::CellProbeOf<quorix::power8::Ops>::probe;
