// What the constant-time checks need from the hash units.
//
// QUORIX_MEMORY_SANITIZER: set when the unit is compiled with clang's
// MemorySanitizer.  The sanitizer follows the secret through every
// instruction the hash uses except a few it checks strictly (it reports the
// use instead of carrying the taint on); those helpers get a form with the
// same data flow under this macro.  The shipped build never sees it.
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
