// The full-run entry of the reference build and its progress line.  The
// progress counter lives for the whole process, so each case runs in a
// child process of its own with standard output sent to a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "test/kat_generator/kat_main.hpp"
#include "test/kat_generator/kat_test_hooks.hpp"
#include "tests/kat/kat_test_support.hpp"

namespace {

using quorix::kat_test::read_file;
using quorix::kat_test::ScratchFolder;

std::string bar(int hashes, const char *percent, const std::string &tail) {
    std::string line(1, '[');
    line.append(hashes, '#').append(50 - hashes, ' ');
    return line.append("] [").append(percent).append("%]  ").append(tail);
}

TEST(KatDriver, ProgressBarPrintsFiveStepsThenNothing) {
    ScratchFolder scratch;
    EXPECT_EXIT(
        {
            std::freopen("stdout.txt", "w", stdout);
            for (const char *step : {"KAT_2_12", "KAT_2_23", "KAT_2_33", "KAT_Loop", "", "late"})
                quorix::kat_test::progress_bar(step);
            std::fflush(stdout);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file("stdout.txt"), bar(0, "  0", "Doing:\"KAT_2_12\"   \r") +
                                           bar(12, " 25", "Doing:\"KAT_2_23\"   \r") +
                                           bar(25, " 50", "Doing:\"KAT_2_33\"   \r") +
                                           bar(37, " 75", "Doing:\"KAT_Loop\"   \r") +
                                           bar(50, "100", "SUCCESS!           \r"));
}

// A failing suite ends the full run at once with its own code; its message
// starts on a line of its own below the progress line.
TEST(KatDriver, FullRunStopsAtTheFirstFailingSuite) {
    ScratchFolder scratch;
    std::ofstream("output") << "a regular file where the folder should be";
    EXPECT_EXIT(
        {
            std::freopen("stdout.txt", "w", stdout);
            const int result = archive_original_main();
            std::fflush(stdout);
            std::_Exit(result == -1 ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "^\nERROR: Generate \"KAT_2_12_Quorix_768.txt\" failed at "
        "test/kat_generator/KAT_CryptHash.c, line 270. \n$");
    EXPECT_EQ(read_file("stdout.txt"), bar(0, "  0", "Doing:\"KAT_2_12\"   \r"));
}

}  // namespace
