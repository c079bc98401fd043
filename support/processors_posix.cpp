// The processors this process may run on, on POSIX systems: a unit of its
// own, linked only by the programs that ask (WebAssembly has no affinity
// call).
#include <sched.h>
#include <unistd.h>

#include "support/platform.hpp"

namespace quorix::support::platform {

unsigned processor_count() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

}  // namespace quorix::support::platform
