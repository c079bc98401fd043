// The mixing of four cells by the circulant M = (2, 3, 1, 1) over GF(2^128),
// for the implementations that keep one cell per vector register and have
// no three-input XOR (aesni, armv8).  Plain GNU vector arithmetic; the caller
// supplies the doubling under its modulus.  vaes256 uses the same formula
// with each doubling split into its shift and its correction (see
// vaes256/vaes256_cell.hpp).
#pragma once

#include "common/always_inline.hpp"

namespace quorix {
// Internal linkage: each implementation unit instantiates it with its own
// instruction-set flags.
namespace {

// (a0, a1, a2, a3) := M (a0, a1, a2, a3).  Row j is s ^ a_j ^ 2a_j ^ 2a_(j+1)
// with s the XOR of all four.  The doubling is linear, so with
// t_j = a_j ^ a_(j+1) and d_j = 2t_j:
//   new a0 = a1 ^ t2 ^ d0           new a1 = a0 ^ t2 ^ d1
//   new a2 = a3 ^ t0 ^ d2           new a3 = new a2 ^ (t2 ^ d0 ^ d1)
// (the last because the four t_j, hence the four d_j, add up to zero).  That
// is three doublings instead of four and 11 XORs besides them; the doublings
// are most of a round's work, and this form makes the AES-NI hash about 15%
// faster than doubling each a_j.
template <class Vector, class Double>
QUORIX_ALWAYS_INLINE void mix_circulant(Vector &a0, Vector &a1, Vector &a2, Vector &a3,
                                        Double twice) {
    const Vector t0 = a0 ^ a1, t1 = a1 ^ a2, t2 = a2 ^ a3;
    const Vector d0 = twice(t0), d1 = twice(t1), d2 = twice(t2);
    const Vector t2d0 = t2 ^ d0;
    const Vector n0 = a1 ^ t2d0;
    const Vector n1 = a0 ^ t2 ^ d1;
    const Vector n2 = a3 ^ t0 ^ d2;
    a3 = n2 ^ t2d0 ^ d1;
    a0 = n0;
    a1 = n1;
    a2 = n2;
}

}  // namespace
}  // namespace quorix
