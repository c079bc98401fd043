// Failure paths of the KAT suites, run in process in a scratch folder:
// allocations that fail (the suite's buffers, the generator's working
// buffers, the hash's working copy) and files that cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "test/kat_generator/KAT_CryptHash.hpp"
#include "test/kat_generator/kat_test_hooks.hpp"
#include "tests/kat/alloc_fault.hpp"
#include "tests/kat/kat_test_support.hpp"

namespace {

using quorix::kat_test::read_file;
using quorix::kat_test::ScratchFolder;
using quorix::kat_test::StderrCapture;

const std::string kKatSource = "test/kat_generator/KAT_CryptHash.c";

std::string allocation_message(int line) {
    return "\nERROR: Memory allocation failed at " + kKatSource + ", line " + std::to_string(line) +
           ". \n";
}
std::string generator_message(int line) {
    return "ERROR: Memory allocation failed at test/kat_generator/drng.c, line " +
           std::to_string(line) + ". \n";
}
std::string hash_message(const char *file, int line) {
    return std::string("\nERROR: \"CryptHash()\" returns a non-zero value when generating \"") +
           file + "\" at " + kKatSource + ", line " + std::to_string(line) + ". \n";
}
std::string file_message(const char *file, int line) {
    return std::string("\nERROR: Generate \"") + file + "\" failed at " + kKatSource + ", line " +
           std::to_string(line) + ". \n";
}

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Suite {
    const char *name;
    int (*run)(void);
    const char *file;
    long buffers;  // allocations of the suite before the generator's
};
const Suite k2_12{"KAT_2_12", gen_KAT_2_12, "KAT_2_12_Quorix_768.txt", 2};
const Suite k2_23{"KAT_2_23", gen_KAT_2_23, "KAT_2_23_Quorix_768.txt", 2};
const Suite k2_33{"KAT_2_33", gen_KAT_2_33, "KAT_2_33_Quorix_768.txt", 2};
const Suite kLoop{"KAT_Loop", gen_KAT_Loop, "KAT_Loop_Quorix_768.txt", 3};

// Instantiation allocates the seed's working copy, then one hash input per
// derivation block: two derivations of two blocks each.
constexpr long kInstantiation = 5;

// The n-th allocation of a suite fails: its result, its message, and how
// many message and digest parts reached the file (a hash failure leaves the
// message part of its record without a digest part).
TEST(KatSuites, AllocationFailures) {
    const struct {
        const Suite &suite;
        long failing;  // counted from the suite's first allocation
        int result;
        std::string message;
        int message_parts, digest_parts;
    } cases[] = {
        {k2_12, 1, -2, allocation_message(283), 0, 0},
        {k2_12, 2, -2, allocation_message(291), 0, 0},
        // A generator that cannot be instantiated stops the suite.
        {k2_12, 3, -2, generator_message(247), 0, 0},
        {k2_12, 4, -2, generator_message(219), 0, 0},
        {k2_12, 7, -2, generator_message(219), 0, 0},
        {k2_12, 2 + kInstantiation + 1, -3, hash_message(k2_12.file, 305), 1, 0},
        {k2_12, 2 + kInstantiation + 3, -3, hash_message(k2_12.file, 305), 3, 2},
        {k2_23, 1, -2, allocation_message(366), 0, 0},
        {k2_23, 2, -2, allocation_message(374), 0, 0},
        {k2_23, 3, -2, generator_message(247), 0, 0},
        {k2_23, 2 + kInstantiation + 1, -3, hash_message(k2_23.file, 385), 1, 0},
        {k2_23, 2 + kInstantiation + 2, -3, hash_message(k2_23.file, 399), 2, 1},
        {k2_23, 2 + kInstantiation + 3, -3, hash_message(k2_23.file, 414), 3, 2},
        {k2_33, 1, -2, allocation_message(474), 0, 0},
        {k2_33, 2, -2, allocation_message(482), 0, 0},
        {kLoop, 1, -2, allocation_message(583), 0, 0},
        {kLoop, 2, -2, allocation_message(590), 0, 0},
        {kLoop, 3, -2, allocation_message(597), 0, 0},
        {kLoop, 4, -2, generator_message(247), 0, 0},
        {kLoop, 3 + kInstantiation + 1, -3, hash_message(kLoop.file, 606), 1, 0},
        // A failure inside the chain stops it: no wrong digest is written.
        {kLoop, 3 + kInstantiation + 2, -3, hash_message(kLoop.file, 606), 1, 0},
        {kLoop, 3 + kInstantiation + 4, -3, hash_message(kLoop.file, 606), 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.suite.name) + ", allocation " + std::to_string(c.failing));
        ScratchFolder scratch;
        StderrCapture err;
        quorix::kat_test::fail_nth_allocation(c.failing);
        const int result = c.suite.run();
        quorix::kat_test::fail_nth_allocation(0);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(err.text(), c.message);
        const std::filesystem::path path = std::filesystem::path("output") / c.suite.file;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "the opened file stays behind";
        const std::string file = read_file(path);
        EXPECT_EQ(count_of(file, "Msg_Len = "), c.message_parts);
        EXPECT_EQ(count_of(file, "Dst_Len = "), c.digest_parts);
    }
}

// A file that could not be written completely is never reported as written,
// whether the loss shows while writing (the large KAT_2_12 file) or only at
// the close (KAT_2_23, small enough to stay in the stream's buffer).
TEST(KatSuites, WriteFailuresOnAFullDevice) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const struct {
        const Suite &suite;
        int close_line;
    } cases[] = {{k2_12, 320}, {k2_23, 428}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suite.name);
        ScratchFolder scratch;
        std::filesystem::create_directory("output");
        std::filesystem::create_symlink("/dev/full",
                                        std::filesystem::path("output") / c.suite.file);
        StderrCapture err;
        EXPECT_EQ(c.suite.run(), -1);
        EXPECT_EQ(err.text(), file_message(c.suite.file, c.close_line));
    }
}

// The C library can drop a buffer whose write failed, and then report a
// successful close: 4097 bytes to a full device fail at the 4097th byte,
// leaving one byte that the close writes fine.
TEST(KatSuites, LostWritesCountEvenWhenTheCloseSucceeds) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (int bytes : {100, 4097, 100000}) {
        FILE *f = std::fopen("/dev/full", "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < bytes; ++i) std::fputc('x', f);
        EXPECT_FALSE(quorix::kat_test::close_complete(f)) << bytes << " bytes";
    }
    FILE *f = std::tmpfile();
    std::fputs("Msg_Len = 0\n", f);
    EXPECT_TRUE(quorix::kat_test::close_complete(f));
}

}  // namespace
