/*
 * Wrapped malloc and calloc share one call counter: the call whose number equals the armed one
 * returns null, the others go to the real allocator.
 */
#include "tests/kat/alloc_fault.hpp"

#include <cstddef>

extern "C" void *__real_malloc(std::size_t size);
extern "C" void *__real_calloc(std::size_t count, std::size_t size);

namespace {
long fail_at = 0;
long seen = 0;

// Raised before comparing, so the first call is 1 and a fail_at of 0 matches none.
bool this_one_fails() { return ++seen == fail_at; }
}  // namespace

void quorix::kat_test::fail_nth_allocation(long n) {
    fail_at = n;
    seen = 0;
}

long quorix::kat_test::allocations_seen() { return seen; }

extern "C" void *__wrap_malloc(std::size_t size) {
    return this_one_fails() ? nullptr : __real_malloc(size);
}

extern "C" void *__wrap_calloc(std::size_t count, std::size_t size) {
    return this_one_fails() ? nullptr : __real_calloc(count, size);
}
