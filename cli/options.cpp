#include "cli/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/checksum_line.hpp"
#include "cli/platform.hpp"
#include "cli/quote.hpp"
#include "common/cpu_features.hpp"
#include "quorix/quorix768.h"
#include "quorix_known_implementations.h"

namespace quorix::cli {

namespace {

// When an option means something.  Given in the other mode, it is a usage
// error with the option's own message.
enum class Mode { any, computing, checking };

// The value getopt_long returns: the short letter, or for a long-only option
// a value above any letter.
enum Key : int {
    kBinaryOption = 'b',
    kCheckOption = 'c',
    kTextOption = 't',
    kWarnOption = 'w',
    kZeroOption = 'z',
    kJobsOption = 'j',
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

struct OptionRow {
    const char *name;
    int key;
    bool argument;
    // The field that shows the option in effect once the command line is
    // read (the last of --quiet, --status and --warn clears the others), and
    // the mode where that is allowed.
    bool Options::*in_effect;
    Mode mode;
    const char *misplaced;  // the message when it is in effect in the other mode
    // An option that may not be in effect at the same time, and the message.
    bool Options::*excludes;
    const char *excluded;
};

constexpr char kOnlyChecking[] = "option is meaningful only when verifying checksums";

// Every option.  The rows are checked in this order, which is the order in
// which sha512sum checks its own: the first conflict found is the one shown.
constexpr OptionRow kOptions[] = {
    {"zero", kZeroOption, false, &Options::zero, Mode::computing,
     "the --zero option is not supported when verifying checksums", nullptr, nullptr},
    {"tag", kTagOption, false, &Options::tag, Mode::computing,
     "the --tag option is meaningless when verifying checksums", &Options::text,
     "--tag does not support --text mode"},
    {"binary", kBinaryOption, false, &Options::binary, Mode::computing,
     "the --binary and --text options are meaningless when verifying checksums", nullptr, nullptr},
    {"text", kTextOption, false, &Options::text, Mode::computing,
     "the --binary and --text options are meaningless when verifying checksums", nullptr, nullptr},
    {"bits", kBitsOption, true, &Options::bits, Mode::computing,
     "the --bits option is meaningless when verifying checksums", &Options::text,
     "--bits does not support --text mode"},
    {"ignore-missing", kIgnoreMissingOption, false, &Options::ignore_missing, Mode::checking,
     kOnlyChecking, nullptr, nullptr},
    {"status", kStatusOption, false, &Options::status_only, Mode::checking, kOnlyChecking, nullptr,
     nullptr},
    {"warn", kWarnOption, false, &Options::warn, Mode::checking, kOnlyChecking, nullptr, nullptr},
    {"quiet", kQuietOption, false, &Options::quiet, Mode::checking, kOnlyChecking, nullptr,
     nullptr},
    {"strict", kStrictOption, false, &Options::strict, Mode::checking, kOnlyChecking, nullptr,
     nullptr},
    {"check", kCheckOption, false, nullptr, Mode::any, nullptr, nullptr, nullptr},
    {"jobs", kJobsOption, true, nullptr, Mode::any, nullptr, nullptr, nullptr},
    {"impl", kImplOption, true, nullptr, Mode::any, nullptr, nullptr, nullptr},
    {"help", kHelpOption, false, nullptr, Mode::any, nullptr, nullptr, nullptr},
    {"version", kVersionOption, false, nullptr, Mode::any, nullptr, nullptr, nullptr},
};

// The first conflict among the options in effect, or "".  Options that
// exclude each other come first, then options used in the wrong mode, as
// sha512sum orders its checks.
std::string first_conflict(const Options &opt) {
    for (const OptionRow &row : kOptions) {
        if (row.excludes != nullptr && opt.*row.in_effect && opt.*row.excludes) return row.excluded;
    }
    for (const OptionRow &row : kOptions) {
        if (row.in_effect == nullptr || !(opt.*row.in_effect) || row.mode == Mode::any) continue;
        if ((row.mode == Mode::checking) == opt.check) continue;
        if (row.mode == Mode::checking)
            return std::string("the --") + row.name + " " + row.misplaced;
        return row.misplaced;
    }
    return {};
}

// The paragraph of --impl, with the names of the build's table of
// implementations, wrapped like the rest of the help text.
std::string impl_help() {
    const std::string_view words =
        "hash with the implementation NAME (" QUORIX_KNOWN_IMPLEMENTATION_NAMES
        ") instead of the one the library chooses";
    constexpr std::size_t kFirstColumn = 24, kIndent = 26, kWidth = 74;
    std::string text;
    std::size_t column = kFirstColumn;
    for (std::size_t at = 0; at < words.size();) {
        const std::size_t end = std::min(words.find(' ', at), words.size());
        const std::string_view word = words.substr(at, end - at);
        if (!text.empty() && column + 1 + word.size() > kWidth) {
            text += "\n" + std::string(kIndent, ' ');
            column = kIndent;
        } else if (!text.empty()) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        at = end + 1;
    }
    return text;
}

void print_help(Output &out) {
    out.text() += R"(Usage: quorix768sum [OPTION]... [FILE]...
Print or check Quorix_768 (768-bit) checksums.

With no FILE, or when FILE is -, read standard input.
  -b, --binary          read in binary mode
  -c, --check           read checksums from the FILEs and check them
      --tag             create a BSD-style checksum
  -t, --text            read in text mode (default)
  -z, --zero            end each output line with NUL, not newline,
                          and disable file name escaping
      --bits=N          hash only the first N bits of each input, and
                          write lines tagged QUORIX768-BITS=N
  -j, --jobs=N          hash on N threads, each reading several files
                          side by side (default: the number of processors)
      --impl=NAME       )";
    out.text() += impl_help();
    out.text() += R"(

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
An input shorter than N bits is an error.  Each line then reads
"QUORIX768-BITS=N (FILE) = checksum", and --check hashes the first
N bits of FILE for such a line.

Exit status is 0 if every input was read and, with --check, every
checksum matched; 1 otherwise.
)";
}

// An argument in a message: always in quotes, escaped where needed.
std::string quote_argument(const char *text) {
    std::string q = quote_name(text);
    return q == text ? "'" + q + "'" : q;
}

constexpr char kCannotRun[] = "unknown implementation, or this processor cannot run it";

// Every implementation of the package, whatever the processor, as --help
// lists them.  A build holds those of its processor family, and the library
// says which of them this processor runs.
constexpr const char *kImplementationNames[] = {"ref",     "ct",   "split", "aesni",
                                                "vaes256", "vaes", "armv8", "vperm"};

// Why --impl cannot use `name`, or nullptr when it can.
const char *implementation_refusal(const char *name) {
    if (quorix768_supported(name)) return nullptr;
    for (const char *known : kImplementationNames)
        if (std::strcmp(known, name) == 0) return "this processor cannot run it";
    return "unknown implementation";
}

// The version, the implementation in use, and the library's environment
// values it ignored, with the reason it acted on: it does not print, so it
// is said here.
void print_version(Output &out) {
    const std::string in_use = quorix768_implementation();
    std::string &t = out.text();
    t += std::string(out.program()) + " (Quorix_768) " + QUORIX768_VERSION_STRING + "\n";
    t += std::string("library ") + quorix768_version() + ", implementation " + in_use + "\n";
    quorix::cpu::environment_notes(in_use.c_str(), [&](const char *what, const char *value,
                                                       std::size_t length, const char *reason) {
        t += what + quote_argument(std::string(value, length).c_str()) + " ignored: " + reason +
             "\n";
    });
}

// A whole argument that is a decimal number from 0 to `max`.
bool parse_count(const char *text, uint64_t max, uint64_t &value) {
    const std::string_view t(text);
    return !t.empty() && parse_decimal(t, max, value) == t.size();
}

}  // namespace

int parse_options(int argc, char **argv, Options &opt, Output &out) {
    std::vector<option> long_options;
    std::string short_options;
    for (const OptionRow &row : kOptions) {
        const int has_arg = row.argument ? required_argument : no_argument;
        long_options.push_back({row.name, has_arg, nullptr, row.key});
        if (row.key < 256) {
            short_options += static_cast<char>(row.key);
            if (row.argument) short_options += ':';
        }
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    // getopt names the program by argv[0] in its messages.
    static std::string program;
    program = out.program();
    argv[0] = program.data();
    int c;
    while ((c = platform::next_option(argc, argv, short_options.c_str(), long_options.data())) !=
           -1) {
        uint64_t value;
        switch (c) {
            case kBinaryOption:
            case kTextOption:
                opt.binary = c == kBinaryOption;
                opt.text = c == kTextOption;
                break;
            case kCheckOption:
                opt.check = true;
                break;
            case kZeroOption:
                opt.zero = true;
                break;
            case kTagOption:
                // As in sha512sum, --tag means binary mode: a later -t
                // conflicts with it, an earlier one is overridden.
                opt.tag = opt.binary = true;
                opt.text = false;
                break;
            case kIgnoreMissingOption:
                opt.ignore_missing = true;
                break;
            case kStrictOption:
                opt.strict = true;
                break;
            case kStatusOption:
            case kWarnOption:
            case kQuietOption:
                opt.status_only = c == kStatusOption;
                opt.warn = c == kWarnOption;
                opt.quiet = c == kQuietOption;
                break;
            case kJobsOption:
                if (!parse_count(optarg, 1024, value) || value == 0)
                    return out.usage_error("invalid number of jobs: " + quote_argument(optarg) +
                                           " (1 to 1024)");
                opt.jobs = static_cast<unsigned>(value);
                break;
            case kBitsOption:
                if (!parse_count(optarg, UINT64_MAX, value))
                    return out.usage_error("invalid number of bits: " + quote_argument(optarg));
                opt.bits = true;
                opt.text = false;  // as --tag: only a later -t conflicts
                opt.hash.limit_bits = true;
                opt.hash.bits = value;
                break;
            case kImplOption:
                opt.hash.implementation = optarg;
                break;
            case kHelpOption:
                print_help(out);
                return out.close() ? 0 : out.write_error();
            case kVersionOption:
                print_version(out);
                return out.close() ? 0 : out.write_error();
            default:
                return out.usage_error("");
        }
    }

    if (const std::string conflict = first_conflict(opt); !conflict.empty())
        return out.usage_error(conflict);
    if (opt.hash.implementation != nullptr) {
        if (const char *why = implementation_refusal(opt.hash.implementation)) {
            out.diag("--impl " + quote_argument(opt.hash.implementation) + ": " + why);
            return 1;
        }
    }

    if (opt.jobs == 0) opt.jobs = platform::processor_count();
    for (int i = optind; i < argc; ++i) opt.files.emplace_back(argv[i]);
    if (opt.files.empty()) opt.files.emplace_back("-");
    return -1;
}

}  // namespace quorix::cli
