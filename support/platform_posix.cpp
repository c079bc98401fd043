// The programs' system calls on POSIX systems, where names are bytes and the
// standard streams carry bytes as they are.
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cwchar>
#include <cwctype>

#include "support/platform.hpp"

namespace quorix::support::platform {

Arguments::Arguments(int argc, char **argv) : text_(argv, argv + argc) {
    for (std::string &arg : text_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
}

// ---------------------------------------------------------------------------
// Standard streams and terminals

void binary_standard_streams() {}

const char kNullDevice[] = "/dev/null";

bool is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// The lower descriptors are open, so open() gives exactly this one.
int open_null_as(int, int mode) {
    int opened;
    do opened = open(kNullDevice, mode | O_NOCTTY);
    while (opened < 0 && errno == EINTR);
    return opened < 0 ? errno : 0;
}

bool is_terminal(int fd) { return isatty(fd) == 1; }

bool is_terminal(std::FILE *stream) { return is_terminal(fileno(stream)); }

int write_all(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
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
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

std::size_t printable_character(std::string_view text) {
    std::mbstate_t state{};
    wchar_t wc;
    const std::size_t n = std::mbrtowc(&wc, text.data(), text.size(), &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0 ||
        !std::iswprint(static_cast<wint_t>(wc)))
        return 0;
    return n;
}

// ---------------------------------------------------------------------------
// Files by name

int open_for_reading(const char *path, bool may_wait) {
    return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | (may_wait ? 0 : O_NONBLOCK));
}

// O_NONBLOCK is the only status flag open_for_reading sets.
int reads_may_wait(int fd) { return fcntl(fd, F_SETFL, 0) == -1 ? errno : 0; }

int check_open_for_reading(int fd) {
    const int status = fcntl(fd, F_GETFL);
    if (status == -1) return errno;
    return (status & O_ACCMODE) == O_WRONLY ? EBADF : 0;
}

std::FILE *open_file(const char *path, const char *mode) { return std::fopen(path, mode); }

namespace {

FileKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::directory;
    if (S_ISBLK(mode)) return FileKind::block_device;
    if (S_ISFIFO(mode)) return FileKind::fifo;
    return FileKind::other;
}

}  // namespace

bool kind_of(const char *path, FileKind &kind) {
    struct stat st;
    if (stat(path, &st) != 0) return false;
    kind = kind_of_mode(st.st_mode);
    return true;
}

bool kind_of(int fd, FileKind &kind) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    kind = kind_of_mode(st.st_mode);
    return true;
}

// poll returns once a writer came, or data and the writer gone.
void wait_for_writer(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

void advise_sequential(int fd) { posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

int make_directory(const char *name) { return mkdir(name, 0755); }

bool name_exists(const char *name) { return access(name, F_OK) == 0; }

std::string absolute_path(const char *name) {
    char *absolute = realpath(name, nullptr);
    if (absolute == nullptr) return name;
    std::string path = absolute;
    std::free(absolute);
    return path;
}

bool remove_file(const char *name) { return unlink(name) == 0; }

bool sync_file(std::FILE *stream) { return std::fflush(stream) == 0 && fsync(fileno(stream)) == 0; }

bool replace_file(const char *from, const char *to) { return std::rename(from, to) == 0; }

std::FILE *create_beside(const std::string &path, std::string &temporary) {
    temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    // mkstemp makes the file private (0600); the file gets the mode fopen
    // would have given it.  A file system without modes refuses the change,
    // as it would have with fopen: not a reason to fail.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    std::FILE *stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        errno = error;
    }
    return stream;
}

// ---------------------------------------------------------------------------
// Processor time

// Processor time of the process, at the clock's own rate.
double process_time_ns() { return static_cast<double>(std::clock()) * (1e9 / CLOCKS_PER_SEC); }

double process_time_resolution_ns() { return 1e9 / CLOCKS_PER_SEC; }

// ---------------------------------------------------------------------------
// Options

int next_option(int argc, char **argv, const char *short_options, const option *long_options) {
    return getopt_long(argc, argv, short_options, long_options, nullptr);
}

}  // namespace quorix::support::platform
