// What the package's programs need from the operating system beyond
// standard C++, for every program family (quorix768sum, the kat_, bench_ and
// dump_ programs, bench_compare, the implementers' programs) in one place.
// One unit per system family, chosen by CMake: platform_posix.cpp and
// platform_windows.cpp, with processor_count in processors_*.cpp, linked only
// by the programs that ask (WebAssembly has no affinity call).  Nothing else
// calls a system interface that differs between the two.
//
// Names are UTF-8 everywhere.  On Windows the command line is read in UTF-16
// and every call that takes a name is the wide one, so a name outside the
// code page is neither lost nor changed, and a line that names a file is the
// same bytes on both systems.  A name that is not valid UTF-8 fails there
// with EILSEQ.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct option;

namespace quorix::support::platform {

// ---------------------------------------------------------------------------
// The command line

// The program's arguments as UTF-8: argv as it is on POSIX; on Windows the
// command line read again in UTF-16, whose narrow argv holds the code page's
// rendering (a name outside it arrives as question marks).
class Arguments {
public:
    Arguments(int argc, char **argv);
    Arguments(const Arguments &) = delete;
    Arguments &operator=(const Arguments &) = delete;
    int argc() const { return static_cast<int>(text_.size()); }
    // argv()[argc()] is null, as in main's argv.
    char **argv() { return pointers_.data(); }

private:
    std::vector<std::string> text_;
    std::vector<char *> pointers_;
};

// ---------------------------------------------------------------------------
// Standard streams and terminals

// Standard input, output and error pass bytes unchanged: Windows' C runtime
// opens them in text mode, where it would write CR LF for every line feed
// and stop reading at ^Z.
void binary_standard_streams();

// The null device, which closed standard descriptors are opened on.
extern const char kNullDevice[];

// Whether descriptor `fd` is closed (EBADF).
bool is_closed(int fd);

// Opens the null device as descriptor `fd` (0, 1 or 2; the lower ones are
// open) with open()'s `mode` (O_RDONLY or O_WRONLY).  0 or an errno.
int open_null_as(int fd, int mode);

// Whether descriptor `fd` is a terminal: a console on Windows (the null
// device, which the C runtime calls a terminal, is none).
bool is_terminal(int fd);
bool is_terminal(std::FILE *stream);

// Writes all of `data` to descriptor `fd`, retried after interruptions.  A
// Windows console gets the UTF-8 text as characters (WriteConsoleW), so
// that a name shows as itself whatever the console's code page; everything
// else gets the bytes.  0, or the errno of the failure.
int write_all(int fd, const char *data, std::size_t size);

// The same through a stream: `text` goes after what is buffered in it.
// False when the write failed.
bool put_text(std::FILE *stream, std::string_view text);

// ---------------------------------------------------------------------------
// How names are shown

// The length in bytes of the printable character at the start of `text`, in
// the encoding of names (the locale's on POSIX, UTF-8 on Windows), or 0 when
// `text` does not start with one (an invalid or incomplete sequence, a
// control character).  `text` is not empty.
std::size_t printable_character(std::string_view text);

// ---------------------------------------------------------------------------
// Files by name

// Opens `path` for reading, not inherited by child processes and never
// becoming a controlling terminal.  The descriptor, or -1 with errno set; a
// directory gives EISDIR where the system refuses to open one.  Unless
// `may_wait`, the open itself returns at once where it would wait for
// another process (a FIFO without a writer); reads_may_wait then makes the
// reads wait again.
int open_for_reading(const char *path, bool may_wait);
int reads_may_wait(int fd);  // 0, or an errno

// 0 when the open descriptor `fd` can be read, or the errno a read would
// give (EBADF for a descriptor open for writing only).
int check_open_for_reading(int fd);

// fopen with a UTF-8 name and fopen's mode ("rb", "wb").
std::FILE *open_file(const char *path, const char *mode);

enum class FileKind { regular, directory, block_device, fifo, other };

// What the file named `path`, or open as `fd`, is: true, or false with
// errno set.
bool kind_of(const char *path, FileKind &kind);
bool kind_of(int fd, FileKind &kind);

// Whether opening and reading such a file never waits for another process
// (regular files, block devices, directories).
inline bool never_waits(FileKind kind) {
    return kind == FileKind::regular || kind == FileKind::directory ||
           kind == FileKind::block_device;
}

// Before the first read of a FIFO that was opened without waiting: returns
// once a writer came, or data and the writer gone.
void wait_for_writer(int fd);

// Tells the system that the open regular file `fd` will be read from start
// to end (a hint: nothing happens where there is none).
void advise_sequential(int fd);

// Creates the folder `name` with mode 0755 (where the system has modes): 0,
// or -1 with errno set (EEXIST when the name exists).
int make_directory(const char *name);

// True when `name` can be reached (access(name, F_OK)).
bool name_exists(const char *name);

// The absolute path of the existing `name`, or `name` itself when it cannot
// be resolved.
std::string absolute_path(const char *name);

// Removes the file `name`: true, or false with errno set.
bool remove_file(const char *name);

// Writes what is buffered in `stream` and makes the file's data durable.
bool sync_file(std::FILE *stream);

// Gives the file `from` the name `to` in one step, replacing a file of that
// name: a reader sees the old file or the new one, never a mixture or none.
// True, or false with errno set.
bool replace_file(const char *from, const char *to);

// Creates a new file beside `path`, named `path` followed by a dot and six
// letters and digits, open for writing with the mode a new file gets from
// fopen; its name in `temporary`.  Null, with errno set, when it cannot be
// created.
std::FILE *create_beside(const std::string &path, std::string &temporary);

// ---------------------------------------------------------------------------
// Processors and processor time

// The processors this process may run on, at least 1.
unsigned processor_count();

// Processor time of the process (user and system), in nanoseconds, and the
// size of its steps: the system accounts it at its own tick, whatever the
// unit it is given in.
double process_time_ns();
double process_time_resolution_ns();

// ---------------------------------------------------------------------------
// Options

// getopt_long, whose refusals read as GNU's ("invalid option -- 'x'",
// "unrecognized option '--x'", ...) on every system, named by argv[0].
int next_option(int argc, char **argv, const char *short_options, const option *long_options);

}  // namespace quorix::support::platform
