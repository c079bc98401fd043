// The processors this process may run on, on Windows.
#include <windows.h>

#include "support/platform.hpp"

namespace quorix::support::platform {

unsigned processor_count() {
    DWORD_PTR process = 0, system = 0;
    unsigned n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1) ++n;
    if (n == 0) n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n > 0 ? n : 1;
}

}  // namespace quorix::support::platform
