// The progress display of the KAT generator, drawn into a file (progress.txt
// in a scratch folder) at a short interval.  Its drawing thread is timed, so the checks wait for
// what must appear instead of sleeping for a fixed time.
#include "test/kat_generator/kat_progress.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/kat/kat_test_support.hpp"

namespace {

namespace progress = quorix::kat;
using quorix::kat_test::ScratchFolder;

// What the display wrote to progress.txt (read through a stream of its own:
// the drawing thread may be writing).
std::string contents(std::FILE *out) {
    std::fflush(out);
    return quorix::kat_test::read_file("progress.txt");
}

// Waits up to five seconds for `text` to appear in `f`.
bool appears(std::FILE *f, const std::string &text) {
    for (int i = 0; i < 500; ++i) {
        if (contents(f).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// True when `text` ends with `pattern`, in which '#' stands for any digit
// (the seconds elapsed).
bool ends_like(const std::string &text, const std::string &pattern) {
    if (text.size() < pattern.size()) return false;
    const std::string tail = text.substr(text.size() - pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = tail[i] >= '0' && tail[i] <= '9';
        if (pattern[i] == '#' ? !digit : tail[i] != pattern[i]) return false;
    }
    return true;
}

// Off, the display writes nothing, whatever the suites report.
TEST(KatProgress, OffWritesNothing) {
    ScratchFolder scratch;
    progress::progress_suite_begin("KAT_2_12", 10);
    progress::progress_set(5);
    progress::progress_pause();
    progress::progress_suite_end();
    progress::progress_file_written("KAT_2_12_Quorix_768.txt");
    // Nothing to stop, nothing to report; stderr is checked by the capture.
    quorix::kat_test::StderrCapture err;
    progress::progress_finish("output");
    EXPECT_EQ(err.text(), "");
}

// A run of two suites: the suite, its number, the share of its work done
// and the elapsed time are redrawn while it works; a finished suite's line
// is cleared; a line followed by a message stays; the closing line names the
// files written and the absolute folder.
TEST(KatProgress, DrawsTheWorkDoneAndNamesTheFilesAtTheEnd) {
    ScratchFolder scratch;
    std::filesystem::create_directory("output");
    std::FILE *out = std::fopen("progress.txt", "w");
    progress::progress_start(out, 2, 5);

    progress::progress_suite_begin("KAT_2_33", 4000);
    EXPECT_TRUE(appears(out, "\rKAT_2_33 (1/2)   0%  0:0"));
    progress::progress_set(1000);
    EXPECT_TRUE(appears(out, "\rKAT_2_33 (1/2)  25%  0:0"));
    progress::progress_set(4000);
    EXPECT_TRUE(appears(out, "\rKAT_2_33 (1/2) 100%  0:0"));
    progress::progress_suite_end();
    // The last line drawn, then spaces over it.
    EXPECT_TRUE(ends_like(contents(out),
                          "\rKAT_2_33 (1/2) 100%  0:0# elapsed\r" + std::string(33, ' ') + "\r"))
        << contents(out);
    progress::progress_file_written("KAT_2_33_Quorix_768.txt");

    // The second suite starts from nothing done, not from the first one's
    // count (4000 of its 3 units would show as 100%).
    progress::progress_suite_begin("KAT_Loop", 3);
    EXPECT_TRUE(appears(out, "\rKAT_Loop (2/2)   0%  0:0"));
    progress::progress_set(2);
    EXPECT_TRUE(appears(out, "\rKAT_Loop (2/2)  66%  0:0"));
    progress::progress_pause();
    std::fputs("\nA MESSAGE\n", out);
    const std::size_t after_message = contents(out).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(contents(out).size(), after_message) << "drawn over the message";

    progress::progress_suite_end();
    progress::progress_finish("output");
    char *folder = realpath("output", nullptr);
    const std::string text = contents(out);
    EXPECT_TRUE(ends_like(
        text, "\nA MESSAGE\nWrote KAT_2_33_Quorix_768.txt to " + std::string(folder) + " (0:0#)\n"))
        << text;
    free(folder);
    std::fclose(out);
}

// Without a file written, the end adds nothing; the count of suites starts
// again with the next run.
TEST(KatProgress, NoFilesNoClosingLine) {
    ScratchFolder scratch;
    std::FILE *out = std::fopen("progress.txt", "w");
    progress::progress_start(out, 1, 5);
    progress::progress_suite_begin("KAT_2_12", 4097);
    progress::progress_suite_end();
    const std::string drawn = contents(out);
    progress::progress_finish("output");
    EXPECT_EQ(contents(out), drawn);
    EXPECT_EQ(drawn.rfind("\rKAT_2_12 (1/1)   0%", 0), 0u) << drawn;
    std::fclose(out);
}

}  // namespace
