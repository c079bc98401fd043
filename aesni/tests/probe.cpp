// Built with the AES-NI implementation's instruction-set flags.
#include "aesni/aesni_cell.hpp"
#include "tests/cell_probe_ops.hpp"

QUORIX_DECLARE_TEST_PROBE(aesni)
constinit const quorix::test::ImplementationProbe quorix::aesni::test_probe =
    quorix::test::CellProbeOf<quorix::aesni::Ops>::probe;
