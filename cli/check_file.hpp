// quorix768sum --check: reading a check file line by line, hashing what each
// line names (on the jobs' threads, results in the order of the lines), and
// the counts that become the summary warnings and the file's verdict.
#pragma once

#include <cstdint>
#include <string>

#include "cli/checksum_line.hpp"
#include "cli/options.hpp"
#include "cli/ordered_jobs.hpp"
#include "cli/output.hpp"

namespace quorix::cli {

// What the lines of one check file came to.
struct CheckCounts {
    uint64_t proper = 0;      // checksum lines
    uint64_t malformed = 0;   // lines that are neither checksums nor skipped
    uint64_t unreadable = 0;  // listed files that could not be read
    uint64_t mismatched = 0;
    uint64_t matched = 0;

    // Whether the check file passes: something was verified and nothing
    // failed (with --strict, no malformed line either).
    bool passed(bool strict) const;
};

// The warnings sha512sum gives after a check file, through `out`.  `shown`
// is the check file's name as quoted in messages.
void report_counts(const CheckCounts &counts, const Options &opt, const std::string &shown,
                   Output &out);

// Checks the lines of one check file ("-" is standard input); false when the
// file fails.  `untagged` is the form the run's untagged lines take (see
// UntaggedForm), shared by all its check files.  Sets `write_failed` when
// standard output broke.
bool check_file(const std::string &file, const Options &opt, OrderedJobs &jobs, Output &out,
                UntaggedForm &untagged, bool &write_failed);

}  // namespace quorix::cli
