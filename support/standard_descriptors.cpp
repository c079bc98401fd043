#include "support/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorix::support {

namespace {

unsigned closed_at_start = 0;  // bit fd: descriptor fd was closed

}  // namespace

int open_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower ones are open, so open() gives exactly this descriptor.
        // It is left to children as it is: closed, for all they can do.
        const int mode = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        int opened;
        do opened = open("/dev/null", mode | O_NOCTTY);
        while (opened < 0 && errno == EINTR);
        if (opened < 0) return errno;
        closed_at_start |= 1u << fd;
    }
    return 0;
}

bool ensure_standard_descriptors(const char *program) {
    const int error = open_standard_descriptors();
    if (error == 0) return true;
    std::fprintf(stderr, "%s: cannot open /dev/null: %s\n", program, std::strerror(error));
    return false;
}

bool was_closed_at_start(int fd) {
    return fd >= STDIN_FILENO && fd <= STDERR_FILENO && (closed_at_start >> fd & 1u) != 0;
}

}  // namespace quorix::support
