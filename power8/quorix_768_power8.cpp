// POWER8 implementation of Quorix_768: the AES round of every cell is one
// vcipher of the vector crypto facility (with a byte reversal each way, the
// instruction's order being the big-endian one), and the cell arithmetic
// runs on 128-bit VMX/VSX registers, through the shared round and policy of
// common/vector_cells.hpp.  POWER has 32 vector registers (64 VSX ones), so
// most of the 16 cells and their temporaries stay in registers for the
// whole hash.
//
// Built for POWER8 (-mcpu=power8 -mcrypto) only, nothing of POWER9 or
// later; the rest of the build is the baseline ppc64le processor.
// Branch-free and free of table lookups.
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/vector_cells.hpp"
#include "power8_cell.hpp"

namespace quorix::power8 {

// Flattened so that the cells stay in registers across the round loops.
QUORIX_DEFINE_MODE_ENTRIES(VectorCells<Ops>, [[gnu::flatten]])

QUORIX_DEFINE_IMPLEMENTATION(power8, .needs = cpu::kPowerCrypto, .constant_time = true,
                             .chosen_by_default = true, .preference = 30)

}  // namespace quorix::power8
