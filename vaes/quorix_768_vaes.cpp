// VAES implementation of Quorix_768: the AES round runs on four cells per
// instruction and the cell arithmetic on 512-bit registers, one row of the
// state per register (see vaes_cell.hpp), through the shared round and
// policy of common/vector_rows.hpp.
//
// One round is 50 vector instructions: 4 AES rounds, 20 per mixing and 6
// lane rotations.  The processor measured here runs two of them per cycle at
// best (AES rounds and shifts on one port, shuffles on the other), and the
// mixings wait for each other through the rotations, so the instruction count
// matters most.  Measured at 64 KiB against the layout chosen here (gcc 12,
// best of 1500 runs, side by side):
//   - four doublings per mixing instead of three: 6% slower;
//   - the diagonal mixing without moving rows, from 12 rotated copies and
//     four doublings per round: 18% slower;
//   - shifting the words with a shift instead of an add: 2.5% slower (shifts
//     compete with the AES rounds for one execution port);
//   - the rounds written with the mask path first: no change (the compiler
//     orders them itself);
//   - the round loops fully unrolled: 2% faster, but the loops belong to the
//     shared mode.
//
// Built with VAES and AVX-512F only.  Branch-free and free of table lookups
// that depend on the message: the only tables read in the hash loop are the
// round keys, at addresses given by the round index.
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/vector_rows.hpp"
#include "vaes/vaes_cell.hpp"

// How many messages the lanes run side by side.  Measured on an AMD EPYC
// (Zen 5) with hash_many, ticks per byte against one message at a time: two
// lanes 1.7-2.1x faster at 64 KiB and 1.6-1.7x at 32 bytes, three 2.0-2.6x
// and 1.7-1.9x, four 2.2-2.6x and 2.2x.  The four lanes hold 16 of the 32
// vector registers.
#ifndef QUORIX_VAES_LANES
#define QUORIX_VAES_LANES 4
#endif

namespace quorix::vaes {
namespace {

using Rows = VectorRows<Ops>;

// kLanes messages side by side: their rounds are independent chains, which
// fill the issue slots that one message's round latency leaves idle.
template <int N>
struct VaesLanes {
    static constexpr int kLanes = N;
    struct State {
        Rows::State lane[N];
    };
    using RoundRef = const RowKeys *;
    QUORIX_ALWAYS_INLINE static RoundRef first_round(RoundKey k) { return key_table(k).data(); }
    template <int l>
    QUORIX_ALWAYS_INLINE static void load(State &s, const state_4x4 *cells) {
        s.lane[l] = Rows::load(cells);
    }
    template <int l>
    QUORIX_ALWAYS_INLINE static void store(const State &s, state_4x4 *cells) {
        Rows::store(s.lane[l], cells);
    }
    template <int l>
    QUORIX_ALWAYS_INLINE static void absorb(State &s, const uint8_t *block) {
        Rows::absorb(s.lane[l], block);
    }
    template <int l>
    QUORIX_ALWAYS_INLINE static void inject_length(State &s, uint64_t bits) {
        Rows::inject_length(s.lane[l], bits);
    }
    QUORIX_ALWAYS_INLINE static void rounds(State &s, RoundRef (&refs)[N], int count) {
        for (int i = 0; i < count; ++i)
            for (int l = 0; l < N; ++l) Rows::permutation_p_4x4_st(s.lane[l], *refs[l]++);
    }
    QUORIX_ALWAYS_INLINE static void zero_word(uint8_t *word) { Rows::zero_word(word); }
};

constexpr int kLanes = QUORIX_VAES_LANES;

}  // namespace

// Flattened so that the rows stay in registers across the round loops and
// the round keys become constants of each loop.
QUORIX_DEFINE_MODE_ENTRIES(Rows, [[gnu::flatten]])

// One job runs on one lane and two on two: idle lanes would cost as much as
// busy ones.
[[gnu::flatten]] void run_lanes(const LaneJob *jobs, std::size_t count) {
    if (count == 1)
        run_one_lane(jobs, count);
    else if (count == 2)
        ::quorix::run_lanes<VaesLanes<2>>(jobs, count);
    else
        ::quorix::run_lanes<VaesLanes<kLanes>>(jobs, count);
}

QUORIX_DEFINE_IMPLEMENTATION(vaes, .needs = cpu::kAvx2 | cpu::kAvx512 | cpu::kVaes,
                             .constant_time = true, .chosen_by_default = true, .preference = 40,
                             .lanes = kLanes, .run_lanes = run_lanes)

}  // namespace quorix::vaes
