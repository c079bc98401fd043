// Allocation failures on demand.  The test program is linked with
// --wrap=malloc --wrap=calloc, so every malloc and calloc called from its own
// objects (the generator, the suites, the hash) comes through here; the C and
// C++ libraries' own allocations do not.
#pragma once

namespace quorix::kat_test {

// From now on, the n-th allocation (counted from 1) returns null; 0 disarms.
void fail_nth_allocation(long n);

// Allocations seen since the last fail_nth_allocation call.
long allocations_seen();

}  // namespace quorix::kat_test
