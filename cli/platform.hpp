// What quorix768sum needs from the operating system beyond standard C++:
// opening an input, standard streams that carry bytes unchanged, the
// processors it may use, and options parsed with the C library's messages.  One implementation per
// system family (platform_posix.cpp, platform_windows.cpp); the rest of the program reads and
// writes descriptors with read, write and close.
#pragma once

struct option;
struct stat;

namespace quorix::cli::platform {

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

// Whether opening and reading what `st` describes never waits for another
// process (regular files, block devices, directories), and whether it is a
// FIFO, whose first read must wait for a writer (wait_for_writer).
bool never_waits(const struct stat &st);
bool is_fifo(const struct stat &st);
void wait_for_writer(int fd);

// Tells the system that the open regular file `fd` will be read from start
// to end (a hint: nothing happens where there is none).
void advise_sequential(int fd);

// Standard input, output and error pass bytes unchanged: no line-end or
// end-of-file translation where the C runtime would otherwise apply one.
void binary_standard_streams();

// The processors this process may run on, at least 1.
unsigned processor_count();

// getopt_long, whose refusals read as GNU's ("invalid option -- 'x'",
// "unrecognized option '--x'", ...) on every system, named by argv[0].
int next_option(int argc, char **argv, const char *short_options, const option *long_options);

}  // namespace quorix::cli::platform
