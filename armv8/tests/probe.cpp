// Built with the ARMv8 (Cryptography Extensions) implementation's instruction-set flags.
#include "armv8/armv8_cell.hpp"
#include "tests/cell_probe_ops.hpp"

QUORIX_DECLARE_TEST_PROBE(armv8)
constinit const quorix::test::ImplementationProbe quorix::armv8::test_probe =
    quorix::test::CellProbeOf<quorix::armv8::Ops>::probe;
