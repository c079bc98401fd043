// What the implementers' programs need from the operating system beyond
// standard C++, for each system family in one place: standard streams that
// carry bytes unchanged, whether standard error is a terminal, and a file
// made durable and put in the place of another in one step.
#pragma once

#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quorix::implementers::platform {

#if defined(_WIN32)

// Windows' C runtime opens the standard streams in text mode: it would write
// CR LF for every line feed and stop reading at ^Z.
inline void binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

inline bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

inline bool sync_file(std::FILE *f) { return _commit(_fileno(f)) == 0; }

// rename() there refuses to replace an existing file.
inline bool replace_file(const char *from, const char *to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

inline void binary_standard_streams() {}  // POSIX streams carry bytes as they are

inline bool stderr_is_terminal() { return isatty(STDERR_FILENO) != 0; }

inline bool sync_file(std::FILE *f) { return fsync(fileno(f)) == 0; }

inline bool replace_file(const char *from, const char *to) { return std::rename(from, to) == 0; }

#endif

}  // namespace quorix::implementers::platform
