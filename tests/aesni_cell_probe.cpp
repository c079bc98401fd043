// Built with the AES-NI implementation's instruction-set flags.
#include "aesni/aesni_cell.hpp"
#include "tests/cell_probe_ops.hpp"

const quorix::test::CellProbe quorix::test::kAesniCellProbe =
    quorix::test::CellProbeOf<quorix::aesni::Ops>::table;
