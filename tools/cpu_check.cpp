// Start-up of every program built against one implementation: its standard
// streams made to carry bytes unchanged, then the processor check.  This
// unit is compiled for the baseline processor and runs as a high-priority
// constructor, before main and before any static initialiser of code built
// with vector flags, so a processor without the features gets a clear message
// instead of an illegal-instruction crash.
//
// What is checked is what the implementation's entry says its hash units
// need, plus what the program's own code is built for (its row in the CMake
// matrix).  Compile definitions: QUORIX_PROGRAM (name used in the message),
// QUORIX_FAIL_STATUS (the program's failure exit status),
// QUORIX_IMPLEMENTATION_NS (the implementation's namespace; absent for the
// programs on the dispatching library, which checks for itself) and
// QUORIX_PROGRAM_NEEDS (cpu::Feature bits of the program's code).
#include <unistd.h>

#include <cstdio>

#include "common/cpu_features.hpp"
#include "common/quorix_impl.hpp"
#include "support/platform.hpp"

#if defined(QUORIX_IMPLEMENTATION_NS)
QUORIX_DECLARE_IMPLEMENTATION(QUORIX_IMPLEMENTATION_NS)
#endif

namespace {

using namespace quorix::cpu;

__attribute__((constructor(101))) void start_program() {
    // Before anything is written: the outputs must be the same bytes on
    // every system.
    quorix::support::platform::binary_standard_streams();
    uint32_t needs = QUORIX_PROGRAM_NEEDS;
#if defined(QUORIX_IMPLEMENTATION_NS)
    needs |= quorix::QUORIX_IMPLEMENTATION_NS::kImplementation.needs;
#endif
    if (const char *missing = first_missing(needs)) {
        std::fprintf(stderr, "%s: this processor lacks %s, which this build requires\n",
                     QUORIX_PROGRAM, missing);
        _exit(QUORIX_FAIL_STATUS);
    }
}

}  // namespace
