#include <fcntl.h>
#include <getopt.h>
#include <sched.h>
#include <unistd.h>

#include "cli/platform.hpp"

namespace quorix::cli::platform {

int open_for_reading(const char *path) { return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY); }

void advise_sequential(int fd) { posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

void binary_standard_streams() {}  // POSIX streams carry bytes as they are

unsigned processor_count() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

int next_option(int argc, char **argv, const char *short_options, const option *long_options) {
    return getopt_long(argc, argv, short_options, long_options, nullptr);
}

}  // namespace quorix::cli::platform
