// What the constant-time checks need from the hash units.
//
// QUORIX_MEMORY_SANITIZER: set when the unit is compiled with clang's
// MemorySanitizer.  The sanitizer follows the secret through every
// instruction the hash uses except a few it checks strictly (it reports the
// use instead of carrying the taint on); those helpers get a form with the
// same data flow under this macro.  The shipped build never sees it.
//
// QUORIX_AES_ROUND_TAINT(out, state, key): the result `out` of an AES round
// instruction on `state` and `key`; in the sanitizer build, with the taint
// the round really spreads (see whole_cell_taint below).
//
// QUORIX_INJECTED_LEAK(x): a branch on one bit of x, compiled in only where
// QUORIX_INJECT_LEAK is defined.  The constant-time checks build the hash
// units once more with it, and the tracer must report this branch at its
// line: a tracer that does not see into a unit cannot pass.
#pragma once

#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#define QUORIX_MEMORY_SANITIZER 1
#endif
#endif

#if defined(QUORIX_MEMORY_SANITIZER)
#include <sanitizer/msan_interface.h>

#include <cstddef>
#include <cstring>

namespace quorix {
namespace {
// MemorySanitizer carries the taint through an AES round instruction bit for
// bit (the OR of its operands' taints), but the round moves each byte to
// another column and spreads it over its column: the taint of a secret byte
// would stay where the byte was, and a branch on the bytes it really reached
// would go unreported.  In the sanitizer build every AES round instruction
// passes its result through this, which takes each 16-byte cell of `out` as
// wholly secret when any bit of that cell of `state` or `key` is.  It reads
// only the taint, never a value, so it adds no report of its own.
template <class V>
inline V whole_cell_taint(V out, V state, V key) {
    static_assert(sizeof(V) % 16 == 0);
    unsigned char o[sizeof(V)], s[sizeof(V)], k[sizeof(V)];
    std::memcpy(o, &out, sizeof o);
    std::memcpy(s, &state, sizeof s);
    std::memcpy(k, &key, sizeof k);
    for (std::size_t c = 0; c < sizeof(V); c += 16)
        if (__msan_test_shadow(s + c, 16) != -1 || __msan_test_shadow(k + c, 16) != -1)
            __msan_poison(o + c, 16);
    std::memcpy(&out, o, sizeof o);
    return out;
}
}  // namespace
}  // namespace quorix
#define QUORIX_AES_ROUND_TAINT(out, state, key) ::quorix::whole_cell_taint((out), (state), (key))
#else
#define QUORIX_AES_ROUND_TAINT(out, state, key) (out)
#endif

#if defined(QUORIX_INJECT_LEAK)
namespace quorix {
namespace {
inline volatile int injected_leak_sink;
}  // namespace
}  // namespace quorix
// The volatile store keeps the branch a branch: no compiler may turn it
// into a conditional move or compute it unconditionally.
#define QUORIX_INJECTED_LEAK(x)                                 \
    do {                                                        \
        if ((x)&1) ::quorix::injected_leak_sink = 1; /* leak */ \
    } while (0)
#else
#define QUORIX_INJECTED_LEAK(x) \
    do {                        \
    } while (0)
#endif
