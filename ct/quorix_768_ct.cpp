// Constant-time portable implementation of Quorix_768.  The sixteen cells
// stay bitsliced for the whole hash, one slice (four cells) per row of the
// state, with the cell of column c in slot c.  Then
//   - the AES round runs on whole slices;
//   - the column mixing is the circulant applied to the four row slices;
//   - the round constants are slices with bits in slot 3 of rows 1 to 3;
//   - the diagonal mixing is the same circulant once row r is rotated by r
//     slots (diagonal d then sits in slot d of every row), and the rows are
//     rotated back afterwards.
// Nothing the processor does depends on the message: there is no table
// indexed by state and no branch on it (see ct_slice.hpp).
#include <cstring>

#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "ct/ct_slice.hpp"
#include "ct/quorix_ct_internal.hpp"

namespace quorix::ct {
namespace {

struct Cells {
    Slice row[4];
    Slice key;         // the round key, with the S-box constant
    uint64_t key_low;  // the low word that `key` was made from
};

// Round index i adds Fibonacci_4x4 entries 3i, 3i + 1 and 3i + 2 to the low
// words of cells 7, 11 and 15: slot 3 of rows 1, 2 and 3.
constexpr int kConstantTriples = static_cast<int>(Fibonacci_4x4.size() / 3);

struct RoundConstants {
    Slice row[kConstantTriples][3];
};

constexpr RoundConstants make_round_constants() {
    RoundConstants c{};
    for (int i = 0; i < kConstantTriples; ++i)
        for (int j = 0; j < 3; ++j) {
            const uint64_t cells[4][2] = {{0, 0}, {0, 0}, {0, 0}, {Fibonacci_4x4[3 * i + j], 0}};
            c.row[i][j] = to_slice(cells);
        }
    return c;
}

constexpr RoundConstants kRoundConstants = make_round_constants();

// Little-endian 64-bit word from bytes, the same on every host.
inline uint64_t load_le64(const uint8_t *p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Works on copies of the rows: through the references the compiler would
// have to allow for rows that overlap.
void permutation_p(Slice (&rows)[4], const Slice &key, int index) {
    Slice r0 = rows[0], r1 = rows[1], r2 = rows[2], r3 = rows[3];
    aes_round(r0, key);
    aes_round(r1, key);
    aes_round(r2, key);
    aes_round(r3, key);

    mix4<kReduceMC4>(r0, r1, r2, r3);

    const Slice(&constants)[3] = kRoundConstants.row[index];
    r1 = r1 ^ constants[0];
    r2 = r2 ^ constants[1];
    r3 = r3 ^ constants[2];

    rotate_slots<1>(r1);
    rotate_slots<2>(r2);
    rotate_slots<3>(r3);
    mix4<kReduceMD4>(r0, r1, r2, r3);
    rotate_slots<3>(r1);
    rotate_slots<2>(r2);
    rotate_slots<1>(r3);
    rows[0] = r0;
    rows[1] = r1;
    rows[2] = r2;
    rows[3] = r3;
}

// Cells 0, 5, 10 and 15 are slot r of row r: the 64 bytes are sliced as four
// cells in slots 0 to 3 and slot r is added to row r.
void add_to_main_diagonal(Cells &s, const uint64_t (&cells)[4][2]) {
    const Slice m = to_slice(cells);
    for (int r = 0; r < 4; ++r)
        for (int b = 0; b < 8; ++b) s.row[r].w[b] ^= m.w[b] & slot_mask(r);
}

struct CtPolicy {
    using State = Cells;
    static State load(state_4x4 *cells) {
        State s;
        for (int r = 0; r < 4; ++r) {
            uint64_t row[4][2];
            for (int c = 0; c < 4; ++c) {
                row[c][0] = cells->cell[4 * r + c].low;
                row[c][1] = cells->cell[4 * r + c].high;
            }
            s.row[r] = to_slice(row);
        }
        s.key_low = 0;
        s.key = round_key_with_constant(0, 0);
        return s;
    }
    static void store(State &s, state_4x4 *cells) {
        for (int r = 0; r < 4; ++r) {
            uint64_t row[4][2];
            from_slice(s.row[r], row);
            for (int c = 0; c < 4; ++c) cells->cell[4 * r + c] = cell128{row[c][0], row[c][1]};
        }
    }
    static void absorb(State &s, const uint8_t *block) {
        uint64_t cells[4][2];
        for (int k = 0; k < 4; ++k) {
            cells[k][0] = load_le64(block + 16 * k);
            cells[k][1] = load_le64(block + 16 * k + 8);
        }
        add_to_main_diagonal(s, cells);
    }
    static void round(State &s, uint64_t key_low, int index) {
        // The key is public: the mode uses the same one for many rounds.
        if (key_low != s.key_low) {
            s.key = round_key_with_constant(key_low, 0);
            s.key_low = key_low;
        }
        permutation_p(s.row, s.key, index);
    }
    static void inject_length(State &s, uint64_t bits) {
        const uint64_t cells[4][2] = {{bits, 0}, {bits, 0}, {bits, 0}, {bits, 0}};
        add_to_main_diagonal(s, cells);
    }
    static void zero_word(uint8_t *word) { std::memset(word, 0, kWordBytes); }
};

}  // namespace

void permutation_p_4x4_st(state_4x4 *st, uint64_t key_low, uint64_t key_high, int index) {
    Cells s = CtPolicy::load(st);
    permutation_p(s.row, round_key_with_constant(key_low, key_high), index);
    CtPolicy::store(s, st);
}

QUORIX_DEFINE_MODE_ENTRIES(CtPolicy, )

}  // namespace quorix::ct
