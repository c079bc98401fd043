// quorix768sum: prints or checks Quorix_768 checksums, with the options and
// messages of GNU sha512sum, plus --bits (hash a bit string), -j (several
// files at once) and --impl (force an implementation).
#include <fcntl.h>
#include <getopt.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/checksum_line.hpp"
#include "cli/hash_input.hpp"
#include "cli/ordered_jobs.hpp"
#include "cli/quote.hpp"
#include "quorix/quorix768.h"

namespace {

using namespace quorix::cli;

constexpr char kProgram[] = "quorix768sum";

// Writes all of `data` to `fd`; returns 0 or the errno of the failure.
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

// Standard output, buffered here rather than by stdio so that the errno of
// a failed write is at hand for the message.  A terminal gets each line as
// it is ready; anything else gets large writes.
class Output {
public:
    Output() : terminal_(isatty(STDOUT_FILENO) == 1) {}

    std::string &text() { return text_; }

    // Called after each result; false once a write has failed.
    bool end_item() {
        if (terminal_ || text_.size() >= 1 << 16) flush();
        return error_ == 0;
    }

    bool flush() {
        if (error_ == 0 && !text_.empty()) {
            error_ = write_all(STDOUT_FILENO, text_.data(), text_.size());
            wrote_ = true;
        }
        text_.clear();
        return error_ == 0;
    }

    // Flushes and closes standard output, so that an error the device
    // reports only at close is seen too.  A standard output that was closed
    // from the start is no error when nothing had to be written to it.
    bool close() {
        if (!flush()) return false;
        if (::close(STDOUT_FILENO) != 0 && (wrote_ || errno != EBADF)) {
            if (errno != EINTR) error_ = errno;
        }
        return error_ == 0;
    }

    int error() const { return error_; }

private:
    std::string text_;
    bool terminal_;
    bool wrote_ = false;
    int error_ = 0;
};

Output out;

// One line on standard error.  Standard output is flushed first, so that
// both keep their order when they go to the same place.
void diag(const std::string &message) {
    out.flush();
    const std::string line = std::string(kProgram) + ": " + message + "\n";
    write_all(STDERR_FILENO, line.data(), line.size());
}

int write_error() {
    diag(std::string("write error: ") + std::strerror(out.error()));
    return 1;
}

int usage_error(const std::string &message) {
    if (!message.empty()) diag(message);
    const std::string hint = std::string("Try '") + kProgram + " --help' for more information.\n";
    write_all(STDERR_FILENO, hint.data(), hint.size());
    return 1;
}

void print_help() {
    out.text() += R"(Usage: quorix768sum [OPTION]... [FILE]...
Print or check Quorix_768 (768-bit) checksums.

With no FILE, or when FILE is -, read standard input.
  -b, --binary          read in binary mode
  -c, --check           read checksums from the FILEs and check them
      --tag             create a BSD-style checksum
  -t, --text            read in text mode (default)
  -z, --zero            end each output line with NUL, not newline,
                          and disable file name escaping
      --bits=N          hash only the first N bits of each input
  -j, --jobs=N          hash up to N files at a time
                          (default: the number of processors)
      --impl=NAME       hash with the implementation NAME (ref, split,
                          aesni, vaes) instead of the fastest one

The following five options are useful only when verifying checksums:
      --ignore-missing  don't fail or report status for missing files
      --quiet           don't print OK for each successfully verified file
      --status          don't output anything, status code shows success
      --strict          exit non-zero for improperly formatted checksum lines
  -w, --warn            warn about improperly formatted checksum lines

      --help     display this help and exit
      --version  output version information and exit

The default mode is to print a line with: checksum, a space,
a character indicating input mode ('*' for binary, ' ' for text
or where binary is insignificant), and name for each FILE.
There is no difference between binary mode and text mode.

Quorix_768 hashes bit strings.  With --bits=N, bits are taken most
significant first: the byte 0xa0 with --bits=3 is the message 1, 0, 1.
An input shorter than N bits is an error.

Exit status is 0 if every input was read and, with --check, every
checksum matched; 1 otherwise.
)";
}

void print_version() {
    out.text() += std::string(kProgram) + " (Quorix_768) " + QUORIX768_VERSION_STRING + "\n" +
                  "library " + quorix768_version() + ", implementation " +
                  quorix768_implementation() + "\n";
}

unsigned processor_count() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

// An argument in a message: always in quotes, escaped where needed.
std::string quote_argument(const char *text) {
    std::string q = quote_name(text);
    return q == text ? "'" + q + "'" : q;
}

// A decimal number from 0 to `max`, digits only.
bool parse_count(const char *text, uint64_t max, uint64_t &value) {
    if (*text == '\0') return false;
    uint64_t v = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        const unsigned d = static_cast<unsigned>(*p - '0');
        if (v > (max - d) / 10) return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}

struct Options {
    bool check = false;
    int binary = -1;  // -1 not given, 0 --text, 1 --binary
    bool tag = false;
    bool zero = false;
    bool ignore_missing = false;
    bool quiet = false;
    bool status_only = false;
    bool strict = false;
    bool warn = false;
    bool bits_given = false;
    unsigned jobs = 0;
    HashSettings hash;
    std::vector<std::string> files;
};

// ------------------------------------------------------------ computing

// Why an input could not be hashed.
std::string failure_reason(const HashResult &r) {
    if (r.status == HashResult::Status::shrank) return "file shrank while being read";
    return std::strerror(r.error);
}

bool report_result(const Options &opt, const std::string &name, const HashResult &r, bool &all_ok) {
    switch (r.status) {
        case HashResult::Status::ok: {
            const LineForm form = opt.tag           ? LineForm::tag
                                  : opt.binary == 1 ? LineForm::binary
                                                    : LineForm::text;
            append_checksum_line(out.text(), r.digest, name, form, opt.zero);
            return out.end_item();
        }
        case HashResult::Status::failed:
        case HashResult::Status::shrank:
            diag(quote_name(name) + ": " + failure_reason(r));
            break;
        case HashResult::Status::too_short:
            diag(quote_name(name) + ": shorter than " + std::to_string(opt.hash.bits) + " bits");
            break;
        case HashResult::Status::stopped:
            return false;
    }
    all_ok = false;
    return out.error() == 0;
}

int compute(const Options &opt) {
    OrderedJobs jobs(opt.jobs);
    bool all_ok = true;
    for (const std::string &name : opt.files) {
        auto result = std::make_shared<HashResult>();
        const bool added = jobs.add(
            [&opt, &jobs, name, result](ReadBuffer &buffer) {
                *result = hash_input(name, opt.hash, buffer, jobs.stopping());
            },
            [&opt, &all_ok, name, result] { return report_result(opt, name, *result, all_ok); },
            name == "-");
        if (!added) return write_error();
    }
    if (!jobs.finish()) return write_error();
    return all_ok ? 0 : 1;
}

// ------------------------------------------------------------ checking

// Lines of a check file, without their line feeds.  A line longer than any
// checksum line of an openable file can be is reported as too long instead
// of being kept, so a file without line feeds cannot fill the memory.
class LineReader {
public:
    static constexpr std::size_t kMaxLine = 16 * 1024;

    explicit LineReader(int fd) : fd_(fd), buffer_(1 << 16) {}

    // The next line, or false at the end of the input or on a read error.
    bool next(std::string &line, bool &too_long) {
        line.clear();
        too_long = false;
        bool any = false;
        for (;;) {
            if (pos_ == end_) {
                if (eof_) return any;
                const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    eof_ = true;
                    if (n < 0) {
                        error_ = errno;
                        return false;
                    }
                    continue;
                }
                pos_ = 0;
                end_ = static_cast<std::size_t>(n);
            }
            any = true;
            const char *start = buffer_.data() + pos_;
            const void *nl = std::memchr(start, '\n', end_ - pos_);
            const std::size_t take =
                nl != nullptr ? static_cast<std::size_t>(static_cast<const char *>(nl) - start)
                              : end_ - pos_;
            if (!too_long && line.size() + take > kMaxLine) {
                too_long = true;
                line.clear();
            }
            if (!too_long) line.append(start, take);
            pos_ += take;
            if (nl != nullptr) {
                ++pos_;
                return true;
            }
        }
    }

    int error() const { return error_; }

private:
    int fd_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
    int error_ = 0;
};

struct CheckCounts {
    uint64_t proper = 0, malformed = 0, unreadable = 0, mismatched = 0, matched = 0;
};

std::string plural(uint64_t n, const char *one, const char *many) {
    return "WARNING: " + std::to_string(n) + " " + (n == 1 ? one : many);
}

bool report_check(const Options &opt, const std::string &name, const unsigned char *expected,
                  const HashResult &r, CheckCounts &c) {
    const char *verdict = nullptr;
    switch (r.status) {
        case HashResult::Status::ok:
            if (std::memcmp(expected, r.digest, QUORIX768_DIGEST_BYTES) == 0) {
                ++c.matched;
                if (!opt.quiet) verdict = "OK";
            } else {
                ++c.mismatched;
                verdict = "FAILED";
            }
            break;
        case HashResult::Status::failed:
        case HashResult::Status::shrank:
            if (r.status == HashResult::Status::failed && opt.ignore_missing && r.error == ENOENT)
                return true;
            diag(quote_name(name) + ": " + failure_reason(r));
            ++c.unreadable;
            verdict = "FAILED open or read";
            break;
        case HashResult::Status::too_short:  // no --bits with --check
        case HashResult::Status::stopped:
            return false;
    }
    if (verdict != nullptr && !opt.status_only) append_check_result(out.text(), name, verdict);
    return out.end_item();
}

// Checks the lines of one check file; false when the file fails.  Returns
// through `write_failed` when standard output broke.
bool check_file(const Options &opt, OrderedJobs &jobs, const std::string &file,
                bool &write_failed) {
    const bool is_stdin = file == "-";
    const std::string shown = quote_name(is_stdin ? "standard input" : file);
    int fd = STDIN_FILENO;
    if (!is_stdin) {
        fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            diag(quote_name(file) + ": " + std::strerror(errno));
            return false;
        }
    }
    struct Closer {
        int fd;
        bool owned;
        ~Closer() {
            if (owned) close(fd);
        }
    } closer{fd, !is_stdin};

    auto counts = std::make_shared<CheckCounts>();
    LineReader reader(fd);
    std::string text;
    bool too_long;
    uint64_t line_number = 0;
    CheckLine parsed;
    while (reader.next(text, too_long)) {
        ++line_number;
        CheckLineKind kind = too_long ? CheckLineKind::malformed
                                      : parse_check_line(text.data(), text.size(), &parsed);
        // "-" names standard input, which is already the check file.
        if (kind == CheckLineKind::entry && is_stdin && parsed.name == "-")
            kind = CheckLineKind::malformed;
        bool added = true;
        if (kind == CheckLineKind::malformed) {
            added = jobs.add(nullptr, [&opt, counts, shown, line_number] {
                ++counts->malformed;
                if (opt.warn)
                    diag(shown + ": " + std::to_string(line_number) +
                         ": improperly formatted QUORIX768 checksum line");
                return out.error() == 0;
            });
        } else if (kind == CheckLineKind::entry) {
            ++counts->proper;
            auto result = std::make_shared<HashResult>();
            auto expected = std::make_shared<std::vector<unsigned char>>(
                parsed.digest, parsed.digest + QUORIX768_DIGEST_BYTES);
            const std::string name = parsed.name;
            added = jobs.add(
                [&opt, &jobs, name, result](ReadBuffer &buffer) {
                    *result = hash_input(name, opt.hash, buffer, jobs.stopping());
                },
                [&opt, counts, name, expected, result] {
                    return report_check(opt, name, expected->data(), *result, *counts);
                },
                name == "-");
        }
        if (!added) {
            write_failed = true;
            return false;
        }
    }
    if (!jobs.finish()) {
        write_failed = true;
        return false;
    }
    if (reader.error() != 0) {
        diag(quote_name(file) + ": " + std::strerror(reader.error()));
        return false;
    }

    const CheckCounts &c = *counts;
    if (c.proper == 0) {
        diag(shown + ": no properly formatted checksum lines found");
    } else if (!opt.status_only) {
        if (c.malformed != 0)
            diag(plural(c.malformed, "line is improperly formatted",
                        "lines are improperly formatted"));
        if (c.unreadable != 0)
            diag(plural(c.unreadable, "listed file could not be read",
                        "listed files could not be read"));
        if (c.mismatched != 0)
            diag(plural(c.mismatched, "computed checksum did NOT match",
                        "computed checksums did NOT match"));
        if (opt.ignore_missing && c.matched == 0) diag(shown + ": no file was verified");
    }
    return c.proper != 0 && c.matched != 0 && c.mismatched == 0 && c.unreadable == 0 &&
           (!opt.strict || c.malformed == 0);
}

int check(const Options &opt) {
    OrderedJobs jobs(opt.jobs);
    bool all_ok = true, write_failed = false;
    for (const std::string &file : opt.files) {
        if (!check_file(opt, jobs, file, write_failed)) all_ok = false;
        if (write_failed) return write_error();
    }
    return all_ok ? 0 : 1;
}

// ------------------------------------------------------------ options

enum LongOnly {
    kTagOption = 256,
    kIgnoreMissingOption,
    kQuietOption,
    kStatusOption,
    kStrictOption,
    kBitsOption,
    kImplOption,
    kHelpOption,
    kVersionOption,
};

constexpr option kLongOptions[] = {
    {"binary", no_argument, nullptr, 'b'},
    {"check", no_argument, nullptr, 'c'},
    {"text", no_argument, nullptr, 't'},
    {"zero", no_argument, nullptr, 'z'},
    {"warn", no_argument, nullptr, 'w'},
    {"jobs", required_argument, nullptr, 'j'},
    {"tag", no_argument, nullptr, kTagOption},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissingOption},
    {"quiet", no_argument, nullptr, kQuietOption},
    {"status", no_argument, nullptr, kStatusOption},
    {"strict", no_argument, nullptr, kStrictOption},
    {"bits", required_argument, nullptr, kBitsOption},
    {"impl", required_argument, nullptr, kImplOption},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

// Returns -1 to go on, or the exit status.
int parse_options(int argc, char **argv, Options &opt) {
    // getopt names the program by argv[0] in its messages.
    static char program[] = "quorix768sum";
    argv[0] = program;
    int c;
    while ((c = getopt_long(argc, argv, "bctwzj:", kLongOptions, nullptr)) != -1) {
        uint64_t value;
        switch (c) {
            case 'b':
                opt.binary = 1;
                break;
            case 't':
                opt.binary = 0;
                break;
            case 'c':
                opt.check = true;
                break;
            case 'z':
                opt.zero = true;
                break;
            case kTagOption:
                opt.tag = true;
                break;
            case kIgnoreMissingOption:
                opt.ignore_missing = true;
                break;
            case kStrictOption:
                opt.strict = true;
                break;
            // The last of --status, --warn and --quiet wins.
            case kStatusOption:
                opt.status_only = true;
                opt.warn = opt.quiet = false;
                break;
            case 'w':
                opt.warn = true;
                opt.status_only = opt.quiet = false;
                break;
            case kQuietOption:
                opt.quiet = true;
                opt.status_only = opt.warn = false;
                break;
            case 'j':
                if (!parse_count(optarg, 1024, value) || value == 0)
                    return usage_error("invalid number of jobs: " + quote_argument(optarg) +
                                       " (1 to 1024)");
                opt.jobs = static_cast<unsigned>(value);
                break;
            case kBitsOption:
                if (!parse_count(optarg, UINT64_MAX, value))
                    return usage_error("invalid number of bits: " + quote_argument(optarg));
                opt.bits_given = true;
                opt.hash.limit_bits = true;
                opt.hash.bits = value;
                break;
            case kImplOption:
                opt.hash.implementation = optarg;
                break;
            case kHelpOption:
                print_help();
                return out.close() ? 0 : write_error();
            case kVersionOption:
                print_version();
                return out.close() ? 0 : write_error();
            default:
                return usage_error("");
        }
    }

    const char *misplaced = nullptr;
    if (opt.zero && opt.check)
        return usage_error("the --zero option is not supported when verifying checksums");
    if (opt.tag && opt.check)
        return usage_error("the --tag option is meaningless when verifying checksums");
    if (opt.binary >= 0 && opt.check)
        return usage_error(
            "the --binary and --text options are meaningless when verifying checksums");
    if (opt.bits_given && opt.check)
        return usage_error("the --bits option is meaningless when verifying checksums");
    if (opt.ignore_missing && !opt.check) misplaced = "--ignore-missing";
    if (opt.status_only && !opt.check) misplaced = "--status";
    if (opt.warn && !opt.check) misplaced = "--warn";
    if (opt.quiet && !opt.check) misplaced = "--quiet";
    if (opt.strict && !opt.check) misplaced = "--strict";
    if (misplaced != nullptr)
        return usage_error(std::string("the ") + misplaced +
                           " option is meaningful only when verifying checksums");
    if (opt.tag && opt.binary == 0) return usage_error("--tag does not support --text mode");
    if (opt.hash.implementation != nullptr && !quorix768_supported(opt.hash.implementation)) {
        diag("--impl " + quote_argument(opt.hash.implementation) +
             ": unknown implementation, or this processor cannot run it");
        return 1;
    }

    if (opt.jobs == 0) opt.jobs = processor_count();
    for (int i = optind; i < argc; ++i) opt.files.emplace_back(argv[i]);
    if (opt.files.empty()) opt.files.emplace_back("-");
    return -1;
}

int run(int argc, char **argv) {
    Options opt;
    const int status = parse_options(argc, argv, opt);
    if (status >= 0) return status;
    int rc = opt.check ? check(opt) : compute(opt);
    if (rc == 1 && out.error() != 0) return rc;  // already reported
    if (!out.close()) return write_error();
    return rc;
}

}  // namespace

int main(int argc, char **argv) {
    std::setlocale(LC_ALL, "");
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        diag("memory exhausted");
        return 1;
    }
}
