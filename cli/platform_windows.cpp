#include <fcntl.h>
#include <getopt.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/platform.hpp"

namespace quorix::cli::platform {

int open_for_reading(const char *path, bool) {
    const int fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 && errno == EACCES) {
        // Windows refuses to open a directory as a file and calls it a
        // permission problem; say what it is, as on other systems.
        struct _stat64 st;
        if (_stat64(path, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) errno = EISDIR;
    }
    return fd;
}

// Opening a named pipe or a console does not wait for another process here,
// and a read waits as it would anyway.
int reads_may_wait(int) { return 0; }

int check_open_for_reading(int) { return 0; }

bool never_waits(const struct stat &st) {
    return (st.st_mode & _S_IFMT) == _S_IFREG || (st.st_mode & _S_IFMT) == _S_IFDIR;
}

bool is_fifo(const struct stat &) { return false; }

void wait_for_writer(int) {}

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

// mingw-w64's getopt words its refusals as BSD's and names the program by
// its Windows path: they are kept quiet and said here as GNU says them.
int next_option(int argc, char **argv, const char *short_options, const option *long_options) {
    opterr = 0;
    const int c = getopt_long(argc, argv, short_options, long_options, nullptr);
    if (c != '?') return c;
    std::string message;
    const char *arg = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (std::strncmp(arg, "--", 2) == 0) {
        const char *name = arg + 2;
        const std::size_t length = std::strcspn(name, "=");
        std::string matches;
        const option *match = nullptr;
        int count = 0;
        for (const option *o = long_options; o->name != nullptr; ++o) {
            if (std::strncmp(o->name, name, length) != 0) continue;
            if (std::strlen(o->name) == length) {  // an exact name is never ambiguous
                match = o;
                count = 1;
                break;
            }
            match = o;
            ++count;
            matches += std::string(" '--") + o->name + "'";
        }
        if (count == 0)
            message = std::string("unrecognized option '--") + name + "'";
        else if (count > 1)
            message = std::string("option '--") + name + "' is ambiguous; possibilities:" + matches;
        else if (name[length] == '=' && match->has_arg == no_argument)
            message = std::string("option '--") + match->name + "' doesn't allow an argument";
        else
            message = std::string("option '--") + match->name + "' requires an argument";
    } else {
        const char *known = optopt != 0 ? std::strchr(short_options, optopt) : nullptr;
        message = known != nullptr ? "option requires an argument -- '" : "invalid option -- '";
        message += static_cast<char>(optopt);
        message += '\'';
    }
    std::fprintf(stderr, "%s: %s\n", argv[0], message.c_str());
    return '?';
}

}  // namespace quorix::cli::platform
