// Vector-permute implementation of Quorix_768: constant time at vector speed
// on processors with 128-bit vectors and a byte shuffle but no AES
// instructions (x86 with SSSE3, Arm with NEON, s390x with the vector
// facility, WebAssembly SIMD128).  The AES round of every cell is computed
// with byte shuffles (vperm_cell.hpp), and the cell arithmetic runs on the
// same vector registers through the shared round and policy of
// common/vector_cells.hpp.  Branch-free and free of table lookups: the
// S-box's tables are shuffle operands, never indexed memory.
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/vector_cells.hpp"
#include "vperm_cell.hpp"

namespace quorix::vperm {

// Flattened so that the cells stay local vectors across the round loops.
QUORIX_DEFINE_MODE_ENTRIES(VectorCells<Ops>, [[gnu::flatten]])

// Below every AES-instruction implementation, above the bitsliced ct.
QUORIX_DEFINE_IMPLEMENTATION(vperm, .needs = kNeeds, .constant_time = true,
                             .chosen_by_default = true, .preference = 20)

}  // namespace quorix::vperm
