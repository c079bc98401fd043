// The fault vperm's instruction check must catch: the round with one of the
// S-box's nibble tables read from memory at the state's bytes instead of
// shuffled, as a change that "simplifies" a shuffle would do.  Built like
// the hash units, never linked: its object is only disassembled.
#include "vperm/vperm_cell.hpp"

namespace quorix::vperm {
namespace {

u8x16 read_from_memory(const Bytes16 &table, u8x16 index) {
    u8x16 out;
    for (int i = 0; i < 16; ++i) out[i] = table[index[i] & 15];
    return out;
}

}  // namespace
}  // namespace quorix::vperm

extern "C" void quorix_vperm_isa_fault_fixture(state_4x4 *st) {
    using namespace quorix::vperm;
    const auto lookup = [](const Bytes16 &table, u8x16 index) {
        return &table == &kSboxTables.inv ? read_from_memory(table, index)
                                          : shuffle(from_bytes(table), index);
    };
    for (cell128 &c : st->cell) {
        const u8x16 s = sub_bytes_less_constant(
            shuffle(as_bytes(Ops::load_cell(&c)), from_bytes(kShiftRows)), lookup);
        const u8x16 s1 = shuffle(s, from_bytes(kRowsUp<1>));
        const u8x16 w = s ^ s1;
        Ops::store_cell(
            &c, reinterpret_cast<u64x2>(gf256_double(w) ^ s1 ^ shuffle(w, from_bytes(kRowsUp<2>))));
    }
}
