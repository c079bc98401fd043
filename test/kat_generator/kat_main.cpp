// Entry of the KAT generator: runs the suites selected by QUORIX_KAT_TESTS
// and turns their results into the exit status (0 all selected suites wrote
// their files, 1 one of them failed; the later ones do not run).
//
// The selection is a free-form string: a suite runs when its name occurs in
// it (case-sensitive), always in table order and at most once.  Unset means
// every suite; an empty value selects none, silently.  A value that names no
// suite is most likely a typo: one line on standard error lists the names.
//
// With standard error on a terminal the run shows its progress there, and
// where the files went; otherwise its output is the suites' messages alone.
#include "test/kat_generator/kat_main.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#ifdef QUORIX_KAT_AHEAD
#include "lib/environment_notes.hpp"
#include "quorix/quorix768.h"
#endif
#include "support/platform.hpp"
#include "support/program_help.hpp"
#include "support/standard_descriptors.hpp"
#include "test/kat_generator/KAT_CryptHash.hpp"
#include "test/kat_generator/kat_digests.hpp"
#include "test/kat_generator/kat_progress.hpp"

namespace {

struct SuiteEntry {
    const char *name;
    int (*generate)(void);
};

constexpr SuiteEntry kSuites[] = {
    {"KAT_2_12", gen_KAT_2_12},
    {"KAT_2_23", gen_KAT_2_23},
    {"KAT_2_33", gen_KAT_2_33},
    {"KAT_Loop", gen_KAT_Loop},
};

constexpr char kDefaultSelection[] = "KAT_2_12,KAT_2_23,KAT_2_33,KAT_Loop";

#define QUORIX_KAT_PROGRAM "kat_" QUORIX_IMPLEMENTATION_NAME

// What the 2^33-bit suite takes: the library's build streams its messages
// in parts (the suite's 1 GiB buffer is allocated but touched only where its
// records show bytes; a run peaked at 7.6 MiB); the others hold the message
// and the copy that the hash makes of it.
#ifdef QUORIX_KAT_AHEAD
#define QUORIX_KAT_2_33_MEMORY   \
    "streamed: about 8 MiB of\n" \
    "                           memory, in a 1 GiB allocation it touches only in part)"
#else
#define QUORIX_KAT_2_33_MEMORY "needs about 2 GiB of memory)"
#endif

#ifdef QUORIX_KAT_AHEAD
// kat_auto runs whichever implementation the library chose: --version names
// it, and every environment value the library ignored, with the reason.
void print_implementation(std::FILE *out) {
    const char *in_use = quorix768_implementation();
    std::fprintf(out, "library %s, implementation %s\n", quorix768_version(), in_use);
    quorix::library::environment_notes(
        in_use, [&](const char *what, const char *value, std::size_t length, const char *reason) {
            // In single quotes, as quorix768sum --version shows it; a byte
            // that would blur the quoting or the line is shown as \xHH.
            std::fprintf(out, "%s'", what);
            for (std::size_t i = 0; i < length; ++i) {
                const auto byte = static_cast<unsigned char>(value[i]);
                if (byte < 0x20 || byte >= 0x7F || byte == '\'' || byte == '\\')
                    std::fprintf(out, "\\x%02X", byte);
                else
                    std::fputc(byte, out);
            }
            std::fprintf(out, "' ignored: %s\n", reason);
        });
}
#define QUORIX_KAT_VERSION_DETAILS print_implementation
#define QUORIX_KAT_IMPLEMENTATION_HELP                                           \
    "The library chooses the implementation, or QUORIX768_IMPL names one that\n" \
    "this processor runs; --version shows which one is in use.\n"
#else
#define QUORIX_KAT_VERSION_DETAILS nullptr
#define QUORIX_KAT_IMPLEMENTATION_HELP ""
#endif

constexpr quorix::support::ProgramHelp kHelp{
    QUORIX_KAT_PROGRAM, "",
    "Writes the known-answer files of Quorix_768, computed by the \"" QUORIX_IMPLEMENTATION_NAME
    "\"\nimplementation, into the folder \"output\" of the working directory:\n"
    "  KAT_2_12_Quorix_768.txt  every message length from 0 to 4096 bits\n"
    "  KAT_2_23_Quorix_768.txt  three messages of 2^23 bits\n"
    "  KAT_2_33_Quorix_768.txt  three messages of 2^33 bits (" QUORIX_KAT_2_33_MEMORY
    "\n"
    "  KAT_Loop_Quorix_768.txt  a chain of one million hashes\n"
    "A file appears under its name only when it is complete.\n"
    "The environment variable QUORIX_KAT_TESTS selects the suites: a suite runs when\n"
    "its name (KAT_2_12, KAT_2_23, KAT_2_33, KAT_Loop) occurs in the value. Unset,\n"
    "all four run; empty, none.\n" QUORIX_KAT_IMPLEMENTATION_HELP
    "Exit status: 0 when every selected file was written, 1 otherwise.\n",
    1, QUORIX_KAT_VERSION_DETAILS};

}  // namespace

int main(int argc, char **argv) {
    if (!quorix::support::ensure_standard_descriptors(kHelp.name)) return kHelp.failure_status;
    if (const auto status = quorix::support::answer_help_or_version(argc, argv, kHelp))
        return *status;
    const char *selection = std::getenv("QUORIX_KAT_TESTS");
    if (selection == nullptr) selection = kDefaultSelection;
    int selected = 0;
    for (const SuiteEntry &suite : kSuites)
        if (std::strstr(selection, suite.name) != nullptr) ++selected;
    if (selected == 0) {
        if (*selection != '\0') {
            std::string names;
            for (const SuiteEntry &suite : kSuites)
                names.append(names.empty() ? "" : ", ").append(suite.name);
            std::fprintf(stderr,
                         "%s: QUORIX_KAT_TESTS names no suite; the suites are %s (case matters)\n",
                         QUORIX_KAT_PROGRAM, names.c_str());
        }
        return 0;
    }

    if (quorix::support::platform::is_terminal(stderr))
        quorix::kat::progress_start(stderr, selected);
    quorix::kat::work_ahead_begin(std::strstr(selection, "KAT_2_33") != nullptr,
                                  std::strstr(selection, "KAT_Loop") != nullptr);
    int status = 0;
    for (const SuiteEntry &suite : kSuites) {
        if (std::strstr(selection, suite.name) != nullptr && suite.generate() != 0) {
            status = 1;
            break;
        }
    }
    // After a failure the later suites do not run: what was done ahead for
    // them is dropped.
    quorix::kat::work_ahead_end();
    quorix::kat::progress_finish(kKatFolder);
    return status;
}

#ifdef QUORIX_KAT_ARCHIVE_ENTRY
namespace {

// One line of progress, rewritten in place by the carriage return: a bar of
// 50 characters, a percentage and the step about to run.  Only the first
// five calls of the process print (four suites and the final SUCCESS).
void progress_bar(const char *name) {
    static int number = 0;
    static char ProgressBar[51];
    if (number > 4) return;
    std::memset(ProgressBar, 0, sizeof ProgressBar);
    std::memset(ProgressBar, '#', static_cast<std::size_t>(25 * number / 2));
    std::printf("[%-50s] [%3d%%]  ", ProgressBar, 25 * number);
    if (number <= 3) {
        std::printf("Doing:\"%s\"   \r", name);
    } else {
        std::printf("SUCCESS!           \r");
    }
    ++number;
    std::fflush(stdout);
}

}  // namespace

extern "C" int archive_original_main(void) {
    const std::clock_t start = std::clock();
    // The instance name becomes part of file names: letters, digits, '-', '_'.
    for (const char *c = kKatInstanceName; *c != '\0'; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '-' && *c != '_') {
            std::fputs(
                "ERROR: Invalid algorithm instance name. Only letters, numbers, '-' or '_' are "
                "permitted.\n",
                stderr);
            return -4;
        }
    }
    for (const SuiteEntry &suite : kSuites) {
        progress_bar(suite.name);
        const int result = suite.generate();
        if (result != 0) return result;
    }
    const std::clock_t end = std::clock();
    const double seconds = static_cast<double>(end - start) / CLOCKS_PER_SEC;
    progress_bar("");
    std::printf("\nFiles have been saved in the 'output' folder within the working directory.");
    std::printf("\nTotal duration: %.0lf s\n", seconds);
    return 0;
}

#ifdef QUORIX_KAT_TEST_HOOKS
#include "test/kat_generator/kat_test_hooks.hpp"

void quorix::kat_test::progress_bar(const char *name) { ::progress_bar(name); }
#endif
#endif  // QUORIX_KAT_ARCHIVE_ENTRY
