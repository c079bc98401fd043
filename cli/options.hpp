// quorix768sum's command line: the options, read with getopt_long from one
// table that also says in which mode each option means something, so that a
// misplaced option is reported the way GNU sha512sum reports it: the first
// conflict in the table's order, with a hint to --help.
#pragma once

#include <string>
#include <vector>

#include "cli/hash_input.hpp"
#include "cli/output.hpp"

namespace quorix::cli {

struct Options {
    bool check = false;
    bool binary = false;  // the last of -b and -t was -b
    bool text = false;    // the last of -b and -t was -t
    bool tag = false;
    bool zero = false;
    bool ignore_missing = false;
    bool quiet = false;  // the last of --quiet, --status and --warn counts
    bool status_only = false;
    bool warn = false;
    bool strict = false;
    bool bits = false;  // --bits was given: hash.limit_bits
    unsigned jobs = 0;
    HashSettings hash;
    std::vector<std::string> files;
};

// Reads the command line into `opt`.  Returns -1 to go on, or the exit status
// once --help, --version or a usage error has been written to `out`.
int parse_options(int argc, char **argv, Options &opt, Output &out);

}  // namespace quorix::cli
