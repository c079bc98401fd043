// What the programs of the implementation x tool matrix need from the
// operating system beyond standard C++, for each system family in one place:
// standard streams that carry bytes unchanged, and the processor time of the
// process with the size of its steps.
#pragma once

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace quorix::tools::platform {

#if defined(_WIN32)

// Windows' C runtime opens the standard streams in text mode: it would write
// CR LF for every line feed and stop reading at ^Z.
inline void binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// clock() counts wall time there, so the kernel's account of the process is
// read instead: user and kernel time, in units of 100 ns.
inline double process_time_ns() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME &t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) * 100.0;
}

// The kernel accounts processor time at its scheduler's tick (15.6 ms on
// Windows, 10 ms under wine), whatever the unit it is given in: one step of
// the clock, measured once by waiting for two (for a second at most; then
// Windows' usual tick is assumed).
inline double process_time_resolution_ns() {
    static const double resolution = [] {
        const ULONGLONG give_up = GetTickCount64() + 1000;
        double steps[3] = {process_time_ns(), 0, 0};
        for (int i = 1; i < 3; ++i) {
            do steps[i] = process_time_ns();
            while (steps[i] == steps[i - 1] && GetTickCount64() < give_up);
        }
        return steps[2] > steps[1] ? steps[2] - steps[1] : 15.625e6;
    }();
    return resolution;
}

#else

inline void binary_standard_streams() {}  // POSIX streams carry bytes as they are

// Processor time of the process, at the clock's own rate.
inline double process_time_ns() {
    return static_cast<double>(std::clock()) * (1e9 / CLOCKS_PER_SEC);
}

inline double process_time_resolution_ns() { return 1e9 / CLOCKS_PER_SEC; }

#endif

}  // namespace quorix::tools::platform
