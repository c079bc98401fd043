// Split-function implementation of Quorix_768: the same shared scalar,
// table-driven arithmetic as the reference, but every step is its own
// exported C function, and the mode is a policy of the shared mode template
// that does nothing but call those steps.
//
// Cells and states are reached only through byte copies, so no step needs
// any alignment of what it is given.  The T-table lookups are indexed by
// state bytes: this code is not constant-time.
//
// The library builds this unit a second time as a copy of its own (the
// row's LIBRARY_COPY): there the steps and tables have internal linkage
// (QUORIX_SPLIT_STEPS_PRIVATE, quorix/split_steps.h), so that the library
// defines none of the names a program linking it may use for its own, and
// the entries live in the namespace the row names, so that the copy and the
// exported steps link side by side in either order.  The entry keeps the
// name "split".
#if defined(QUORIX_LIBRARY_COPY)
#define QUORIX_SPLIT_STEPS_PRIVATE 1
#define QUORIX_SPLIT_NAMESPACE QUORIX_LIBRARY_COPY
#else
#define QUORIX_SPLIT_NAMESPACE split
#endif

#include <cstdint>
#include <cstring>

#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/quorix_scalar.hpp"
#include "quorix/split_steps.h"

// ------------------------------------------------------------ T-tables
// The exported tables are filled from the shared constexpr tables, one entry
// per index, so there is a single definition of their contents.
#define QUORIX_TE_4(t, i) \
    quorix::kTe[t][(i)], quorix::kTe[t][(i) + 1], quorix::kTe[t][(i) + 2], quorix::kTe[t][(i) + 3]
#define QUORIX_TE_16(t, i) \
    QUORIX_TE_4(t, i), QUORIX_TE_4(t, (i) + 4), QUORIX_TE_4(t, (i) + 8), QUORIX_TE_4(t, (i) + 12)
#define QUORIX_TE_64(t, i)                                                    \
    QUORIX_TE_16(t, i), QUORIX_TE_16(t, (i) + 16), QUORIX_TE_16(t, (i) + 32), \
        QUORIX_TE_16(t, (i) + 48)
#define QUORIX_TE_256(t) \
    QUORIX_TE_64(t, 0), QUORIX_TE_64(t, 64), QUORIX_TE_64(t, 128), QUORIX_TE_64(t, 192)

const uint32_t TE0[256] = {QUORIX_TE_256(0)};
const uint32_t TE1[256] = {QUORIX_TE_256(1)};
const uint32_t TE2[256] = {QUORIX_TE_256(2)};
const uint32_t TE3[256] = {QUORIX_TE_256(3)};

#undef QUORIX_TE_256
#undef QUORIX_TE_64
#undef QUORIX_TE_16
#undef QUORIX_TE_4

namespace {

// Every step reads the exported tables.
constexpr quorix::TTables kExportedTables = {TE0, TE1, TE2, TE3};

// A cell at any address.
inline cell128 read_cell(const cell128 *p) {
    cell128 c;
    std::memcpy(&c, p, sizeof c);
    return c;
}

inline void write_cell(cell128 *p, const cell128 &c) { std::memcpy(p, &c, sizeof c); }

// Runs `step` on the state in place when it is aligned as a state_4x4 (the
// mode's own state always is), and otherwise on a copy that is stored back.
// The test is on the address, never on the state's contents.
template <class Step>
inline void update(state_4x4 *state, Step step) {
    if (reinterpret_cast<std::uintptr_t>(state) % alignof(state_4x4) == 0) {
        step(*state);
        return;
    }
    state_4x4 s;
    std::memcpy(&s, state, sizeof s);
    step(s);
    std::memcpy(state, &s, sizeof s);
}

}  // namespace

// ------------------------------------------------------ Cell operations

cell128 gf128_mul_alpha_aa_MC4_st(uint64_t low, uint64_t high) {
    return quorix::gf128_double({low, high}, quorix::kReduceMC4);
}

cell128 gf128_mul_alpha_aa_MD4_st(uint64_t low, uint64_t high) {
    return quorix::gf128_double({low, high}, quorix::kReduceMD4);
}

cell128 xor128(uint64_t a_low, uint64_t a_high, uint64_t b_low, uint64_t b_high) {
    return quorix::cell_xor({a_low, a_high}, {b_low, b_high});
}

void zero128(cell128 *cell) { std::memset(cell, 0, sizeof *cell); }

// The whole input is read before anything is stored, so the output may
// overlap the input.
void aesround(cell128 *out, const cell128 *in, const cell128 *key) {
    write_cell(out, quorix::aes_round(kExportedTables, read_cell(in), read_cell(key)));
}

// ------------------------------------------------------- Round steps
// Each step, and the round, is the shared step on the state.  The round
// runs the four shared steps itself instead of calling the exported ones: the
// unit is built position-independent for the shared library, where an
// exported function may be replaced at load time, so the compiler keeps every
// call between exported functions (sixteen calls of aesround per
// subword_4x4_st) and the hash took 1.8 times as long.

void subword_4x4_st(state_4x4 *state, uint64_t key_low, uint64_t key_high) {
    update(state, [=](state_4x4 &s) {
        quorix::subword_4x4_st(s, {key_low, key_high}, kExportedTables);
    });
}

void mix_column_4x4_st(state_4x4 *state) {
    update(state, [](state_4x4 &s) { quorix::mix_column_4x4_st(s); });
}

void add_constant_4x4_st(state_4x4 *state, int32_t index) {
    update(state, [=](state_4x4 &s) { quorix::add_constant_4x4_st(s, index); });
}

void mix_diagonal_4x4_st(state_4x4 *state) {
    update(state, [](state_4x4 &s) { quorix::mix_diagonal_4x4_st(s); });
}

void permutation_p_4x4_st(state_4x4 *state, uint64_t key_low, uint64_t key_high, int32_t index) {
    update(state, [=](state_4x4 &s) {
        quorix::permutation_p_4x4_st(s, {key_low, key_high}, index, kExportedTables);
    });
}

// ---------------------------------------------------------- Absorbing

void absorb_message_4x4_st(state_4x4 *state, uint64_t low, uint64_t high) {
    update(state, [=](state_4x4 &s) { quorix::absorb_cell(s, {low, high}); });
}

void absorb_message2_4x4_st(state_4x4 *state, const unsigned char *block) {
    update(state, [=](state_4x4 &s) { quorix::absorb_block(s, block); });
}

// ------------------------------------------------------------ Padding
// Both padding functions are the preparation's own padding code, so they
// cannot disagree with each other or with what CryptHash_768 writes.
// pad_message is kept file-local and is not called by the hash.
namespace {
[[maybe_unused]] void pad_message(unsigned char *buffer, uint64_t bitlen) {
    quorix::write_padding_bit(buffer, bitlen);
}
}  // namespace

void pad_message2(unsigned char *buffer, uint64_t bitlen) {
    quorix::write_padding_bit(buffer, bitlen);
}

// --------------------------------------------------------------- Mode

namespace quorix::QUORIX_SPLIT_NAMESPACE {
namespace {

// The mode as the plain sequence of exported step calls on the caller's state.
struct SplitPolicy : StateInPlace {
    static void absorb(State &s, const uint8_t *block) { absorb_message2_4x4_st(s, block); }
    template <quorix::RoundKey K>
    static void round(State &s, int index) {
        permutation_p_4x4_st(s, quorix::kRoundKeyLow<K>, 0, index);
    }
    static void inject_length(State &s, uint64_t bits) { absorb_message_4x4_st(s, bits, 0); }
    // The block buffer is an unsigned char array, which provides storage for
    // the cell written here.
    static void zero_word(uint8_t *word) { zero128(reinterpret_cast<cell128 *>(word)); }
};

}  // namespace

QUORIX_DEFINE_MODE_ENTRIES(SplitPolicy, )

// There to be named and stepped through, never chosen by itself.
QUORIX_DEFINE_IMPLEMENTATION(split, .needs = 0, .constant_time = false, .chosen_by_default = false,
                             .preference = 0)

}  // namespace quorix::QUORIX_SPLIT_NAMESPACE
