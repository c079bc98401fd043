// --help and --version of the package's programs.  They are recognised only
// as the first argument: every other argument keeps its meaning (a benchmark
// label, for instance, may be any text).
//
// QUORIX_VERSION, the project version, is a compile definition of the tools.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace quorix::support {

struct ProgramHelp {
    const char *name;         // "bench_ref"
    const char *arguments;    // after the name on the usage line; "" for none
    const char *description;  // the rest of the help, each line ending in '\n'
    int failure_status;       // when the answer cannot be written
    // Lines that follow the version line, or null for none.
    void (*version_details)(std::FILE *out) = nullptr;
};

// When the first argument is --help or --version, writes the answer to
// standard output and returns the exit status: 0, or the program's failure
// status (after a one-line message) when the answer could not be written.
// Otherwise returns nothing and writes nothing.
inline std::optional<int> answer_help_or_version(int argc, char **argv, const ProgramHelp &help) {
    if (argc < 2) return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: %s%s%s\n       %s --help | --version\n%s", help.name,
                    *help.arguments != '\0' ? " " : "", help.arguments, help.name,
                    help.description);
    } else if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s (quorix_768) %s\n", help.name, QUORIX_VERSION);
        if (help.version_details != nullptr) help.version_details(stdout);
    } else {
        return std::nullopt;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", help.name,
                     std::strerror(errno));
        return help.failure_status;
    }
    return 0;
}

}  // namespace quorix::support
