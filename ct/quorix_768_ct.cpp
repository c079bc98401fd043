// Constant-time portable implementation of Quorix_768.  The sixteen cells
// stay bitsliced for the whole hash, one slice (four cells) per row of the
// state, with the cell of column c in slot c.  Then
//   - the AES round runs on whole slices, one slice at a time;
//   - the column mixing is the circulant applied to the four row slices;
//   - the round constants are slices with bits in slot 3 of rows 1 to 3;
//   - the diagonal mixing is the same circulant once row r is rotated by r
//     slots (diagonal d then sits in slot d of every row), and the rows are
//     rotated back afterwards;
// the last three in one pass over the words of the four rows.  ShiftRows is
// never carried out: the state keeps a phase that says where it left the
// bytes (ct_slice.hpp), and the round runs in four variants, one per phase.
// Nothing the processor does depends on the message: there is no table
// indexed by state and no branch on it.
#include <cstring>

#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "ct_slice.hpp"
#include "quorix_ct_internal.hpp"

namespace quorix::ct {
namespace {

struct Cells {
    Slice row[4];
    int phase;         // ShiftRows left out so far, mod 4 (ct_slice.hpp)
    uint64_t key_low;  // the round key, from which `key` was made
    Slice key[4];      // it with the S-box constant, at each phase
};

// Round index i adds Fibonacci_4x4 entries 3i, 3i + 1 and 3i + 2 to the low
// words of cells 7, 11 and 15: slot 3 of rows 1, 2 and 3.  They are added at
// the phase a round ends in.
constexpr int kConstantTriples = static_cast<int>(Fibonacci_4x4.size() / 3);

struct RoundConstants {
    Slice row[4][kConstantTriples][3];  // phase, round index, row - 1
};

constexpr RoundConstants make_round_constants() {
    RoundConstants c{};
    for (int i = 0; i < kConstantTriples; ++i)
        for (int j = 0; j < 3; ++j) {
            const uint64_t cells[4][2] = {{0, 0}, {0, 0}, {0, 0}, {Fibonacci_4x4[3 * i + j], 0}};
            for (int phase = 0; phase < 4; ++phase)
                c.row[phase][i][j] = to_phase(to_slice(cells), phase);
        }
    return c;
}

constexpr RoundConstants kRoundConstants = make_round_constants();

// The AES round of one slice, kept out of line so that the compiler works
// through the S-box of one slice at a time: interleaving the four would need
// many more registers than there are.
template <int J>
[[gnu::noinline]] void aes_round_of_slice(Slice &q, const Slice &key) {
    aes_round<J>(q, key);
}

// Column mixing, round constants and diagonal mixing, word by word: word b
// of all four rows is loaded once, goes through the three steps and is
// stored.  The diagonal mixing's first word needs its inputs' word 7, so
// that word of the column mixing is worked out first.  Rows at phase J.
template <int J>
QUORIX_ALWAYS_INLINE void mix_column_add_constant_mix_diagonal_4x4_st(Slice (&rows)[4],
                                                                      const Slice (&constants)[3]) {
    Mix4<kReduceMC4, J> columns;
    Mix4<kReduceMD4, J> diagonals;
    // Row r, rotated by r slots, has the cell of diagonal d in slot d.
    const auto to_diagonals = [&]<int b>(uint64_t(&a)[4]) {
        a[1] = rotate_slots<1>(a[1] ^ constants[0].w[b]);
        a[2] = rotate_slots<2>(a[2] ^ constants[1].w[b]);
        a[3] = rotate_slots<3>(a[3] ^ constants[2].w[b]);
    };
    {
        uint64_t a6[4], a7[4];
        for (int r = 0; r < 4; ++r) {
            a6[r] = rows[r].w[6];
            a7[r] = rows[r].w[7];
        }
        columns.start(a7);
        Mix4<kReduceMC4, J> ahead = columns;
        ahead.template step<0>(a6);  // only for its carry: word 6 of the t_j
        ahead.template step<7>(a7);
        to_diagonals.template operator()<7>(a7);
        diagonals.start(a7);
    }
    [&]<int... b>(std::integer_sequence<int, b...>) {
        (
            [&] {
                uint64_t a[4] = {rows[0].w[b], rows[1].w[b], rows[2].w[b], rows[3].w[b]};
                columns.template step<b>(a);
                to_diagonals.template operator()<b>(a);
                diagonals.template step<b>(a);
                rows[0].w[b] = a[0];
                rows[1].w[b] = rotate_slots<3>(a[1]);
                rows[2].w[b] = rotate_slots<2>(a[2]);
                rows[3].w[b] = rotate_slots<1>(a[3]);
            }(),
            ...);
    }
    (std::make_integer_sequence<int, 8>{});
}

// One round of P on rows at phase J; they end at phase J + 1, at which `key`
// is given.
template <int J>
void permutation_p_4x4_st(Slice (&rows)[4], const Slice &key, int index) {
    constexpr int end = (J + 1) % 4;
    for (Slice &row : rows) aes_round_of_slice<J>(row, key);
    mix_column_add_constant_mix_diagonal_4x4_st<end>(rows, kRoundConstants.row[end][index]);
}

void set_key(Cells &s, uint64_t key_low, uint64_t key_high) {
    const Slice key = round_key_with_constant(key_low, key_high);
    for (int phase = 0; phase < 4; ++phase) s.key[phase] = to_phase(key, phase);
}

// The phase is public (it counts rounds), so is the branch on it.
void permutation_p_4x4_st(Cells &s, int index) {
    const int end = (s.phase + 1) % 4;
    switch (s.phase) {
        case 0:
            permutation_p_4x4_st<0>(s.row, s.key[end], index);
            break;
        case 1:
            permutation_p_4x4_st<1>(s.row, s.key[end], index);
            break;
        case 2:
            permutation_p_4x4_st<2>(s.row, s.key[end], index);
            break;
        default:
            permutation_p_4x4_st<3>(s.row, s.key[end], index);
            break;
    }
    s.phase = end;
}

// Cells 0, 5, 10 and 15 are slot r of row r: the 64 bytes are sliced as four
// cells in slots 0 to 3 and slot r is added to row r.
void add_to_main_diagonal(Cells &s, const uint64_t (&cells)[4][2]) {
    const Slice m = to_phase(to_slice(cells), s.phase);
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
        s.phase = 0;
        s.key_low = 0;
        set_key(s, 0, 0);
        return s;
    }
    static void store(State &s, state_4x4 *cells) {
        for (int r = 0; r < 4; ++r) {
            uint64_t row[4][2];
            from_slice(from_phase(s.row[r], s.phase), row);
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
    template <RoundKey K>
    static void round(State &s, int index) {
        // The key is public: the mode uses the same one for many rounds.
        constexpr uint64_t key_low = kRoundKeyLow<K>;
        if (key_low != s.key_low) {
            set_key(s, key_low, 0);
            s.key_low = key_low;
        }
        permutation_p_4x4_st(s, index);
    }
    static void inject_length(State &s, uint64_t bits) {
        const uint64_t cells[4][2] = {{bits, 0}, {bits, 0}, {bits, 0}, {bits, 0}};
        add_to_main_diagonal(s, cells);
    }
    static void zero_word(uint8_t *word) { std::memset(word, 0, kWordBytes); }
};

}  // namespace

void permutation_p_4x4_st(state_4x4 *st, uint64_t key_low, uint64_t key_high, int index,
                          int rounds) {
    Cells s = CtPolicy::load(st);
    set_key(s, key_low, key_high);
    for (int i = 0; i < rounds; ++i) permutation_p_4x4_st(s, index + i);
    CtPolicy::store(s, st);
}

QUORIX_DEFINE_MODE_ENTRIES(CtPolicy, )

// Bitsliced, with no lookup or branch on the message or the state: the
// library's choice wherever no AES instructions of ours run.
QUORIX_DEFINE_IMPLEMENTATION(ct, .needs = 0, .constant_time = true, .chosen_by_default = true,
                             .preference = 10)

}  // namespace quorix::ct
