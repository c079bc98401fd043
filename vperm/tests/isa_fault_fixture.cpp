// The fault the instruction check of this folder must catch: the round with one of the
// S-box's nibble tables read from memory at the state's bytes instead of
// shuffled, as a change that "simplifies" a shuffle would do.  Built like
// the hash units, never linked: its object is only disassembled.
#include "../vperm_cell.hpp"

namespace quorix::QUORIX_ROW_NAMESPACE {
namespace {

u8x16 read_from_memory(const Bytes16 &table, u8x16 index) {
    u8x16 out;
    for (int i = 0; i < 16; ++i) out[i] = table[index[i] & 15];
    return out;
}

}  // namespace
}  // namespace quorix::QUORIX_ROW_NAMESPACE

extern "C" void quorix_isa_fault_fixture(state_4x4 *st, const cell128 *key) {
    using namespace quorix::QUORIX_ROW_NAMESPACE;
    const auto lookup = [](const Bytes16 &table, u8x16 index) {
        return &table == &kSboxTables.inv ? read_from_memory(table, index)
                                          : ShuffleLookup{}(table, index);
    };
    for (cell128 &c : st->cell)
        Ops::store_cell(
            &c, reinterpret_cast<u64x2>(aes_round_bytes(as_bytes(Ops::load_cell(&c)),
                                                        as_bytes(Ops::load_cell(key)), lookup)));
}
