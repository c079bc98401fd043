// The SM3 compression function written once for any word type: one 32-bit
// word (the scalar SM3 of the generator) or a vector holding the same word of
// several independent messages (the multi-lane SM3 of the generator's output
// blocks).  A word type comes with a small vocabulary, `Ops`:
//   Word                        the type
//   add(a, b)                   lane-wise addition modulo 2^32
//   constant(c)                 c in every lane
//   rotl<N>(x)                  lane-wise rotation left by N
//   xor3(a, b, c)               a ^ b ^ c
//   majority(a, b, c), choose(e, f, g)   the Boolean functions of rounds 16 to 63
// so that the rounds below read the same for all of them.
//
// Everything here has internal linkage: the vector units include this header
// compiled with their own instruction-set flags, and a copy built that way
// must never stand in for the baseline one at link time.
#pragma once

#include <bit>
#include <cstdint>

namespace quorix::kat {
namespace {

inline constexpr uint32_t kSm3Iv[8] = {0x7380166F, 0x4914B2B9, 0x172442D7, 0xDA8A0600,
                                       0xA96F30BC, 0x163138AA, 0xE38DEE4D, 0xB0FB0E4E};

// Tj <<< (j mod 32), the round constant as the round adds it.
constexpr uint32_t sm3_round_constant(int j) {
    return std::rotl(j < 16 ? 0x79CC4519u : 0x7A879D8Au, j % 32);
}

template <class Ops>
[[gnu::always_inline]] inline typename Ops::Word sm3_p0(typename Ops::Word x) {
    return Ops::xor3(x, Ops::template rotl<9>(x), Ops::template rotl<17>(x));
}

template <class Ops>
[[gnu::always_inline]] inline typename Ops::Word sm3_p1(typename Ops::Word x) {
    return Ops::xor3(x, Ops::template rotl<15>(x), Ops::template rotl<23>(x));
}

// Round j of the compression, with the message word Wj+4 expanded just in
// time into the 16-word window w (slot k mod 16 holds Wk).  Instead of moving
// all eight registers, the caller rotates the roles of its variables: B and F
// are rotated in place, the new A lands in D and the new E in H.  Everything
// is inlined into one straight-line block so that A to H stay in registers
// (and, for the scalar word, nothing is left for the vectoriser, whose code
// is slower here).
template <class Ops, int J, class W = typename Ops::Word>
[[gnu::always_inline]] inline void sm3_round(W a, W &b, W c, W &d, W e, W &f, W g, W &h, W *w) {
    if constexpr (J + 4 >= 16) {
        constexpr int k = J + 4;
        w[k % 16] = Ops::xor3(sm3_p1<Ops>(Ops::xor3(w[(k - 16) % 16], w[(k - 9) % 16],
                                                    Ops::template rotl<15>(w[(k - 3) % 16]))),
                              Ops::template rotl<7>(w[(k - 13) % 16]), w[(k - 6) % 16]);
    }
    const W wj = w[J % 16];
    const W wj_prime = wj ^ w[(J + 4) % 16];
    const W a12 = Ops::template rotl<12>(a);
    const W ss1 =
        Ops::template rotl<7>(Ops::add(Ops::add(a12, e), Ops::constant(sm3_round_constant(J))));
    const W ss2 = ss1 ^ a12;
    W ff, gg;
    if constexpr (J < 16) {
        ff = Ops::xor3(a, b, c);
        gg = Ops::xor3(e, f, g);
    } else {
        ff = Ops::majority(a, b, c);
        gg = Ops::choose(e, f, g);
    }
    const W tt1 = Ops::add(Ops::add(ff, d), Ops::add(ss2, wj_prime));
    const W tt2 = Ops::add(Ops::add(gg, h), Ops::add(ss1, wj));
    b = Ops::template rotl<9>(b);
    d = tt1;
    f = Ops::template rotl<19>(f);
    h = sm3_p0<Ops>(tt2);
}

// Four rounds bring the roles of the eight variables back to where they were.
template <class Ops, int J, class W = typename Ops::Word>
[[gnu::always_inline]] inline void sm3_four_rounds(W &a, W &b, W &c, W &d, W &e, W &f, W &g, W &h,
                                                   W *w) {
    sm3_round<Ops, J>(a, b, c, d, e, f, g, h, w);
    sm3_round<Ops, J + 1>(d, a, b, c, h, e, f, g, w);
    sm3_round<Ops, J + 2>(c, d, a, b, g, h, e, f, w);
    sm3_round<Ops, J + 3>(b, c, d, a, f, g, h, e, w);
}

// chain <- CF(chain, block), the block given as its sixteen message words
// W0 to W15 in `w` (overwritten by the expansion).
template <class Ops, class W = typename Ops::Word>
[[gnu::always_inline]] inline void sm3_compress_words(W chain[8], W w[16]) {
    W a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    W e = chain[4], f = chain[5], g = chain[6], h = chain[7];
    sm3_four_rounds<Ops, 0>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 4>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 8>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 12>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 16>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 20>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 24>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 28>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 32>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 36>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 40>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 44>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 48>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 52>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 56>(a, b, c, d, e, f, g, h, w);
    sm3_four_rounds<Ops, 60>(a, b, c, d, e, f, g, h, w);
    chain[0] = chain[0] ^ a;
    chain[1] = chain[1] ^ b;
    chain[2] = chain[2] ^ c;
    chain[3] = chain[3] ^ d;
    chain[4] = chain[4] ^ e;
    chain[5] = chain[5] ^ f;
    chain[6] = chain[6] ^ g;
    chain[7] = chain[7] ^ h;
}

}  // namespace
}  // namespace quorix::kat
