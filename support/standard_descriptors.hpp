// Descriptors 0, 1 and 2 are a program's standard input, output and error.
// A program started with one of them closed would hand it to the first file
// it opens, and then read that file as its standard input, or write its
// results or its messages into it.  So every program of the package calls
// open_standard_descriptors() first thing in main, before anything opens a
// file (setlocale may).
//
// As coreutils and OpenBSD do, a closed one is opened on the null device
// (/dev/null; NUL on Windows), and the wrong way round: standard input for
// writing only, standard output and standard error for reading only.  Using
// it then fails with EBADF as the closed descriptor would have, so a program
// reports a closed standard input or output as it always did, and never
// takes it for an empty input or a sink that swallows its results.
#pragma once

namespace quorix::support {

// Opens the closed ones of descriptors 0, 1 and 2.  Returns 0, or the errno
// of the open that failed.
int open_standard_descriptors();

// open_standard_descriptors(); when it fails, the line
// "<program>: cannot open /dev/null: <reason>" (NUL on Windows) on standard
// error, and false.
bool ensure_standard_descriptors(const char *program);

// Whether descriptor `fd` (0, 1 or 2) was closed when
// open_standard_descriptors() ran, and was opened by it.
bool was_closed_at_start(int fd);

}  // namespace quorix::support
