#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "cli/platform.hpp"

namespace quorix::cli::platform {

int open_for_reading(const char *path) {
    const int fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 && errno == EACCES) {
        // Windows refuses to open a directory as a file and calls it a
        // permission problem; say what it is, as on other systems.
        struct _stat64 st;
        if (_stat64(path, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) errno = EISDIR;
    }
    return fd;
}

void advise_sequential(int) {}  // the cache manager sees sequential reads itself

void binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

unsigned processor_count() {
    DWORD_PTR process = 0, system = 0;
    unsigned n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1) ++n;
    if (n == 0) n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n > 0 ? n : 1;
}

}  // namespace quorix::cli::platform
