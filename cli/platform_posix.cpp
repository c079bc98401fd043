/*
 * Implements the platform calls with POSIX and Linux functions, keeping no state of its own beyond
 * the descriptor flags and getopt's globals.
 */
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/platform.hpp"

namespace quorix::cli::platform {

int open_for_reading(const char *path, bool may_wait) {
    return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | (may_wait ? 0 : O_NONBLOCK));
}

// O_NONBLOCK is the only status flag open_for_reading sets.
int reads_may_wait(int fd) { return fcntl(fd, F_SETFL, 0) == -1 ? errno : 0; }

int check_open_for_reading(int fd) {
    // The access mode is a field, not separate bits: O_RDONLY is 0, so it must be masked and
    // compared.
    const int status = fcntl(fd, F_GETFL);
    if (status == -1) return errno;
    return (status & O_ACCMODE) == O_WRONLY ? EBADF : 0;
}

bool never_waits(const struct stat &st) {
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode);
}

bool is_fifo(const struct stat &st) { return S_ISFIFO(st.st_mode); }

// poll returns once a writer came, or data and the writer gone.
void wait_for_writer(int fd) {
    pollfd p{fd, POLLIN, 0};
    // Only a signal restarts the wait; any other poll failure ends it.
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Offset 0 with length 0 covers the file to its end.
void advise_sequential(int fd) { posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

void binary_standard_streams() {}  // POSIX streams carry bytes as they are

unsigned processor_count() {
    cpu_set_t set;
    // This fails where the kernel's processor mask is larger than cpu_set_t; the count of online
    // processors then serves, or 1 if sysconf returns -1.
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
