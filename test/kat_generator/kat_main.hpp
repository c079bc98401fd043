// The KAT generator's full-run entry, present only in the reference build
// (kat_ref).  The program's main does not call it.
#pragma once

extern "C" {

// Runs all four suites in order with a progress line on standard output and
// prints the processor time they took.  Returns 0, -4 for an algorithm
// instance name that cannot be part of a file name, or the result of the
// first suite that failed (-1, -2 or -3).
int archive_original_main(void);
}
