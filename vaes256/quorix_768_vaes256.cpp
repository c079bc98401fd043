// 256-bit VAES implementation of Quorix_768, for processors with VAES and
// AVX2 but no AVX-512: the AES round runs on two cells per instruction and
// the cell arithmetic on 256-bit registers, half a row of the state per
// register (see vaes256_cell.hpp).  The eight registers of state stay in
// registers for a whole call: load and store move them once per call, never
// per block.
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
#include "vaes256/vaes256_cell.hpp"

namespace quorix::vaes256 {
namespace {

struct Vaes256Policy {
    using State = Rows;
    QUORIX_ALWAYS_INLINE static State load(state_4x4 *cells) { return load_rows(cells); }
    QUORIX_ALWAYS_INLINE static void store(State &s, state_4x4 *cells) { store_rows(s, cells); }
    QUORIX_ALWAYS_INLINE static void absorb(State &s, const uint8_t *block) {
        vaes256::absorb(s, block);
    }
    template <RoundKey K>
    QUORIX_ALWAYS_INLINE static void round(State &s, int index) {
        permutation_p_4x4_st<K>(s, index);
    }
    QUORIX_ALWAYS_INLINE static void inject_length(State &s, uint64_t bits) {
        vaes256::inject_length(s, bits);
    }
    QUORIX_ALWAYS_INLINE static void zero_word(uint8_t *word) { std::memset(word, 0, kWordBytes); }
};

}  // namespace

// Flattened so that the registers stay live across the round loops and the
// round keys become constants of each loop.
QUORIX_DEFINE_MODE_ENTRIES(Vaes256Policy, [[gnu::flatten]])

// After vaes, before aesni: twice the cells per AES instruction of aesni.
QUORIX_DEFINE_IMPLEMENTATION(vaes256, .needs = cpu::kAvx2 | cpu::kVaes, .constant_time = true,
                             .chosen_by_default = true, .preference = 35)

}  // namespace quorix::vaes256
