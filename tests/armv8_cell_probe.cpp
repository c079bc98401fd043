// Built with the ARMv8 implementation's instruction-set flags.
#include "armv8/armv8_cell.hpp"
#include "tests/cell_probe_ops.hpp"

const quorix::test::CellProbe quorix::test::kArmv8CellProbe =
    quorix::test::CellProbeOf<quorix::armv8::Ops>::table;
