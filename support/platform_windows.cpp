// The programs' system calls on Windows: the command line in UTF-16, the
// wide calls for every name, binary standard streams, and a console written
// as characters.
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <fcntl.h>
#include <getopt.h>
#include <io.h>
#include <shellapi.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/platform.hpp"
#include "support/windows_names.hpp"

namespace quorix::support::platform {

// ---------------------------------------------------------------------------
// Names

bool to_utf16(std::string_view text, std::wstring &out) {
    out.clear();
    if (text.empty()) return true;
    if (text.size() > INT_MAX) {
        errno = EILSEQ;
        return false;
    }
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0) {
        errno = EILSEQ;
        return false;
    }
    out.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), n);
    return true;
}

std::string to_utf8(std::wstring_view text) {
    std::string out;
    if (text.empty() || text.size() > INT_MAX / 3) return out;
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

void fill_random_name(char *six) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long long counter = 0;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    unsigned long long v = static_cast<unsigned long long>(now.QuadPart) ^
                           (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                           (++counter * 0x9E3779B97F4A7C15ULL);
    for (int i = 0; i < 6; ++i) {
        six[i] = kChars[v % 62];
        v /= 62;
    }
}

// ---------------------------------------------------------------------------
// The command line

// CommandLineToArgvW splits as the C runtime does; should the two ever
// count differently, the narrow arguments are kept, so that every argument
// stays where the runtime put it.
Arguments::Arguments(int argc, char **argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr && count == argc) {
        for (int i = 0; i < count; ++i) text_.push_back(to_utf8(wide[i]));
    } else {
        text_.assign(argv, argv + argc);
    }
    if (wide != nullptr) LocalFree(wide);
    for (std::string &arg : text_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
}

// ---------------------------------------------------------------------------
// Standard streams and terminals

void binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

const char kNullDevice[] = "NUL";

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

namespace {

// The console behind descriptor `fd`, or null.
HANDLE console_of(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == -1) return nullptr;
    DWORD mode;
    return GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode)
               ? reinterpret_cast<HANDLE>(handle)
               : nullptr;
}

// The text as characters; a byte that is not UTF-8 shows as U+FFFD.
int write_console(HANDLE console, const char *data, std::size_t size) {
    while (size > 0) {
        const int piece = static_cast<int>(size < (1u << 20) ? size : (1u << 20));
        std::wstring wide(static_cast<std::size_t>(piece), L'\0');
        const int n = MultiByteToWideChar(CP_UTF8, 0, data, piece, wide.data(), piece);
        for (int done = 0; done < n;) {
            DWORD written = 0;
            if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(n - done), &written,
                               nullptr) ||
                written == 0)
                return errno_of(GetLastError());
            done += static_cast<int>(written);
        }
        data += piece;
        size -= static_cast<std::size_t>(piece);
    }
    return 0;
}

}  // namespace

bool is_terminal(int fd) { return console_of(fd) != nullptr; }

bool is_terminal(std::FILE *stream) { return is_terminal(_fileno(stream)); }

int write_all(int fd, const char *data, std::size_t size) {
    if (const HANDLE console = console_of(fd)) return write_console(console, data, size);
    while (size > 0) {
        const int n = _write(fd, data, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

bool put_text(std::FILE *stream, std::string_view text) {
    if (const HANDLE console = console_of(_fileno(stream)))
        return std::fflush(stream) == 0 && write_console(console, text.data(), text.size()) == 0;
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// Valid UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF) of a
// character that is not a control character (C0, DEL, C1) or a line or
// paragraph separator.
std::size_t printable_character(std::string_view text) {
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) return first >= 0x20 && first != 0x7F ? 1 : 0;
    std::size_t n;
    uint32_t c;
    if (first >= 0xC2 && first <= 0xDF) {
        n = 2;
        c = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        n = 3;
        c = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        n = 4;
        c = first & 0x07;
    } else {
        return 0;
    }
    if (text.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        c = c << 6 | (next & 0x3F);
    }
    const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    if (c < 0xA0 || c == 0x2028 || c == 0x2029) return 0;
    return n;
}

// ---------------------------------------------------------------------------
// Files by name

int open_for_reading(const char *path, bool) {
    std::wstring name;
    if (!to_utf16(path, name)) return -1;
    const int fd = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0 && errno == EACCES) {
        // Windows refuses to open a directory as a file and calls it a
        // permission problem; say what it is, as on other systems.
        struct _stat64 st;
        if (_wstat64(name.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR) errno = EISDIR;
    }
    return fd;
}

// Opening a named pipe or a console does not wait for another process here,
// and a read waits as it would anyway.
int reads_may_wait(int) { return 0; }

int check_open_for_reading(int) { return 0; }

std::FILE *open_file(const char *path, const char *mode) {
    std::wstring name, wide_mode;
    if (!to_utf16(path, name) || !to_utf16(mode, wide_mode)) return nullptr;
    return _wfopen(name.c_str(), wide_mode.c_str());
}

namespace {

FileKind kind_of_mode(unsigned mode) {
    switch (mode & _S_IFMT) {
        case _S_IFREG:
            return FileKind::regular;
        case _S_IFDIR:
            return FileKind::directory;
        case _S_IFIFO:
            return FileKind::fifo;
        default:
            return FileKind::other;
    }
}

}  // namespace

bool kind_of(const char *path, FileKind &kind) {
    std::wstring name;
    struct _stat64 st;
    if (!to_utf16(path, name) || _wstat64(name.c_str(), &st) != 0) return false;
    kind = kind_of_mode(st.st_mode);
    return true;
}

bool kind_of(int fd, FileKind &kind) {
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0) return false;
    kind = kind_of_mode(st.st_mode);
    return true;
}

void wait_for_writer(int) {}  // a pipe's read waits for its writer

void advise_sequential(int) {}  // the cache manager sees sequential reads itself

int make_directory(const char *name) {
    std::wstring wide;
    return to_utf16(name, wide) ? _wmkdir(wide.c_str()) : -1;
}

bool name_exists(const char *name) {
    std::wstring wide;
    return to_utf16(name, wide) && _waccess(wide.c_str(), 0) == 0;
}

std::string absolute_path(const char *name) {
    std::wstring wide;
    if (!to_utf16(name, wide)) return name;
    wchar_t *absolute = _wfullpath(nullptr, wide.c_str(), 0);
    if (absolute == nullptr) return name;
    std::string path = to_utf8(absolute);
    std::free(absolute);
    return path;
}

bool remove_file(const char *name) {
    std::wstring wide;
    return to_utf16(name, wide) && _wremove(wide.c_str()) == 0;
}

bool sync_file(std::FILE *stream) {
    return std::fflush(stream) == 0 && _commit(_fileno(stream)) == 0;
}

// rename() there refuses to replace an existing file.
bool replace_file(const char *from, const char *to) {
    std::wstring source, target;
    if (!to_utf16(from, source) || !to_utf16(to, target)) return false;
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = errno_of(GetLastError());
    return false;
}

std::FILE *create_beside(const std::string &path, std::string &temporary) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        char letters[6];
        fill_random_name(letters);
        temporary = path + "." + std::string(letters, sizeof letters);
        std::wstring name;
        if (!to_utf16(temporary, name)) return nullptr;
        const int fd =
            _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE *stream = _fdopen(fd, "wb");
        if (stream == nullptr) {
            const int error = errno;
            _close(fd);
            _wremove(name.c_str());
            errno = error;
        }
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Processor time

// clock() counts wall time there, so the kernel's account of the process is
// read instead: user and kernel time, in units of 100 ns.
double process_time_ns() {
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
double process_time_resolution_ns() {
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

// ---------------------------------------------------------------------------
// Options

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
    // Straight to the descriptor, as the program's other messages go.
    const std::string line = std::string(argv[0]) + ": " + message + "\n";
    std::fflush(stderr);
    write_all(_fileno(stderr), line.data(), line.size());
    return '?';
}

}  // namespace quorix::support::platform
