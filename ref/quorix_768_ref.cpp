// Portable reference implementation of Quorix_768: scalar, table-driven AES
// round, the four steps of a round fused into one function over the state in
// place.  The arithmetic itself is the shared scalar arithmetic.
//
// The T-table lookups are indexed by state bytes, so this code is not
// constant-time.  That is accepted here: the reference exists to be read and
// checked against, not to hash secrets on shared hardware.
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/quorix_scalar.hpp"
#include "quorix_ref_internal.hpp"

namespace quorix::ref {

// One round of the permutation P: AES round on every cell, column mixing,
// round constants into column 3, diagonal mixing.
void permutation_p_4x4_st(state_4x4 *st, uint64_t key_low, uint64_t key_high, int index) {
    quorix::permutation_p_4x4_st(*st, {key_low, key_high}, index, kTeTables);
}

cell128 aesround(const cell128 &in, const cell128 &key) { return aes_round(kTeTables, in, key); }

cell128 gf128_mul_alpha_aa_MC4_st(const cell128 &c) { return gf128_double(c, kReduceMC4); }

cell128 gf128_mul_alpha_aa_MD4_st(const cell128 &c) { return gf128_double(c, kReduceMD4); }

namespace {

struct RefPolicy : StateInPlace {
    static void absorb(State &s, const uint8_t *block) { absorb_block(*s, block); }
    template <RoundKey K>
    static void round(State &s, int index) {
        permutation_p_4x4_st(s, kRoundKeyLow<K>, 0, index);
    }
    static void inject_length(State &s, uint64_t bits) { absorb_cell(*s, {bits, 0}); }
};

}  // namespace

// Flattened, so that every round loop holds the round itself whatever else
// the unit instantiates: left to its own budget, gcc 12 calls the round out
// of line from finish once the one-lane scheduler is in the unit too, and a
// 32-byte message takes 5% longer.
QUORIX_DEFINE_MODE_ENTRIES(RefPolicy, [[gnu::flatten]])

// T-table lookups indexed by state bytes: the library runs it when it is
// named, and otherwise only where no other implementation runs at all.
QUORIX_DEFINE_IMPLEMENTATION(ref, .needs = 0, .constant_time = false, .chosen_by_default = false,
                             .preference = 0)

}  // namespace quorix::ref
