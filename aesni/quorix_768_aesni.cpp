// AES-NI implementation of Quorix_768: the AES round of every cell is one
// AESENC instruction and the cell arithmetic runs on 128-bit vector
// registers, through the shared round and policy of common/vector_cells.hpp.
//
// Built with AES-NI and AVX (VEX-encoded 128-bit instructions) only; the
// hash uses no AVX2.  Branch-free and free of table lookups.
#include "aesni/aesni_cell.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/vector_cells.hpp"

namespace quorix::aesni {

// Flattened so that the cells stay local vectors across the round loops: if
// the shared round loop stays a call, the cells go through memory each round.
QUORIX_DEFINE_MODE_ENTRIES(VectorCells<Ops>, [[gnu::flatten]])

QUORIX_DEFINE_IMPLEMENTATION(aesni, .needs = cpu::kAesni | cpu::kAvx, .constant_time = true,
                             .chosen_by_default = true, .preference = 30)

}  // namespace quorix::aesni
