// Built with the ARMv8 implementation's instruction-set flags.
#include "armv8/armv8_cell.hpp"
#include "tests/cell_probe_ops.hpp"

namespace quorix::test {
extern const CellProbe kArmv8CellProbe;
const CellProbe kArmv8CellProbe = CellProbeOf<quorix::armv8::Ops>::table;
}  // namespace quorix::test
