#include "support/standard_descriptors.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorix::support {

namespace {

unsigned closed_at_start = 0;  // bit fd: descriptor fd was closed

// The two things that differ between the systems: whether a descriptor is
// closed, and opening the null device as a given descriptor.
#if defined(_WIN32)

constexpr char kNullDevice[] = "NUL";

bool is_closed(int fd) {
    errno = 0;
    return _get_osfhandle(fd) == -1 && errno == EBADF;
}

int open_null_as(int fd, int mode) {
    const int opened = _open(kNullDevice, mode | _O_BINARY);
    if (opened < 0) return errno;
    if (opened == fd) return 0;
    const int error = _dup2(opened, fd) == 0 ? 0 : errno;
    _close(opened);
    return error;
}

#else

constexpr char kNullDevice[] = "/dev/null";

bool is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The lower descriptors are open, so open() gives exactly this one.
int open_null_as(int, int mode) {
    int opened;
    do opened = open(kNullDevice, mode | O_NOCTTY);
    while (opened < 0 && errno == EINTR);
    return opened < 0 ? errno : 0;
}

#endif

}  // namespace

int open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (!is_closed(fd)) continue;
        // Left to children as it is: closed, for all they can do with it.
        if (const int error = open_null_as(fd, fd == 0 ? O_WRONLY : O_RDONLY); error != 0)
            return error;
        closed_at_start |= 1u << fd;
    }
    return 0;
}

bool ensure_standard_descriptors(const char *program) {
    const int error = open_standard_descriptors();
    if (error == 0) return true;
    std::fprintf(stderr, "%s: cannot open %s: %s\n", program, kNullDevice, std::strerror(error));
    return false;
}

bool was_closed_at_start(int fd) { return fd >= 0 && fd <= 2 && (closed_at_start >> fd & 1u) != 0; }

}  // namespace quorix::support
