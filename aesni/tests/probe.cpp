// Built with the AES-NI implementation's instruction-set flags.
#include "aesni/aesni_cell.hpp"
#include "tests/cell_probe_ops.hpp"

namespace quorix::test {
extern const CellProbe kAesniCellProbe;
const CellProbe kAesniCellProbe = CellProbeOf<quorix::aesni::Ops>::table;
}  // namespace quorix::test
