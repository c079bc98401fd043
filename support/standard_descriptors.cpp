#include "support/standard_descriptors.hpp"

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "support/platform.hpp"

namespace quorix::support {

namespace {

unsigned closed_at_start = 0;  // bit fd: descriptor fd was closed

}  // namespace

int open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (!platform::is_closed(fd)) continue;
        // Left to children as it is: closed, for all they can do with it.
        if (const int error = platform::open_null_as(fd, fd == 0 ? O_WRONLY : O_RDONLY); error != 0)
            return error;
        closed_at_start |= 1u << fd;
    }
    return 0;
}

bool ensure_standard_descriptors(const char *program) {
    const int error = open_standard_descriptors();
    if (error == 0) return true;
    std::fprintf(stderr, "%s: cannot open %s: %s\n", program, platform::kNullDevice,
                 std::strerror(error));
    return false;
}

bool was_closed_at_start(int fd) { return fd >= 0 && fd <= 2 && (closed_at_start >> fd & 1u) != 0; }

}  // namespace quorix::support
