// ARMv8 implementation of Quorix_768: the AES round of every cell is AESE
// (with a zero key) and AESMC from the Cryptography Extensions, and the cell
// arithmetic runs on 128-bit NEON registers, through the shared round and
// policy of common/vector_cells.hpp.  AArch64 has 32 vector registers, so
// most of the 16 cells and their temporaries stay in registers for the whole
// hash.
//
// Built with the Cryptography Extensions (-march=armv8-a+crypto) only; the
// rest is baseline AArch64 (NEON is part of it).  Branch-free and free of
// table lookups.
#include "armv8/armv8_cell.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/vector_cells.hpp"

namespace quorix::armv8 {

// Flattened so that the cells stay in registers across the round loops.
QUORIX_DEFINE_MODE_ENTRIES(VectorCells<Ops>, [[gnu::flatten]])

QUORIX_DEFINE_IMPLEMENTATION(armv8, .needs = cpu::kArmAes, .constant_time = true,
                             .chosen_by_default = true, .preference = 30)

}  // namespace quorix::armv8
