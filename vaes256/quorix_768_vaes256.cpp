// 256-bit VAES implementation of Quorix_768, for processors with VAES and
// AVX2 but no AVX-512: the AES round runs on two cells per instruction and
// the cell arithmetic on 256-bit registers, half a row of the state per
// register (see vaes256_cell.hpp), through the shared round and policy of
// common/vector_rows.hpp.
//
// One round is 112 vector instructions: 8 AES rounds, 24 per mixing of four
// registers (four mixings) and 8 lane crossings for the diagonals, against
// the 128-bit implementation's 16 AES rounds and eight mixings of 26.  The
// rounds form one chain, so what counts besides the number of instructions
// is the depth of each mixing and the order in which the processor meets
// the instructions (see vaes256_cell.hpp and CMakeLists.txt).
//
// Built with VAES and AVX2 only.  Branch-free and free of table lookups that
// depend on the message: the only tables read in the hash loop are the
// round keys, at addresses given by the round index.
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/vector_rows.hpp"
#include "vaes256/vaes256_cell.hpp"

namespace quorix::vaes256 {

// Flattened so that the registers stay live across the round loops and the
// round keys become constants of each loop.
QUORIX_DEFINE_MODE_ENTRIES(VectorRows<Ops>, [[gnu::flatten]])

// After vaes, before aesni: twice the cells per AES instruction of aesni.
QUORIX_DEFINE_IMPLEMENTATION(vaes256, .needs = cpu::kAvx2 | cpu::kVaes, .constant_time = true,
                             .chosen_by_default = true, .preference = 35)

}  // namespace quorix::vaes256
