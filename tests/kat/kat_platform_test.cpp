// The KAT programs' platform unit, on whichever system the tests run (they
// run under wine for Windows too): a temporary file replaces an older final
// file in one step, an interrupt removes the temporary file and still ends
// the process, and the clean-up removes only what a writer left behind.
#include "test/kat_generator/kat_platform.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "test/kat_generator/kat_test_hooks.hpp"

namespace {

namespace fs = std::filesystem;
using quorix::kat::TemporaryFile;

constexpr char kFileName[] = "KAT_2_12_Quorix_768.txt";

// A folder of its own per test, removed afterwards.  Its name is outside
// every single-byte code page, so that on Windows a call that takes the
// UTF-8 path in the code page's reading misses it.
class KatPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = info->name();
        folder_ = fs::temp_directory_path() / (u8"kat_platform_\u0434\u043e\u043c_\u65e5_" +
                                               std::u8string(name.begin(), name.end()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Paths as the KAT writer takes them: UTF-8.
    static std::string utf8(const fs::path &path) {
        const std::u8string text = path.generic_u8string();
        return std::string(text.begin(), text.end());
    }
    std::string folder() const { return utf8(folder_); }
    std::string final_path() const { return utf8(final_file()); }
    fs::path final_file() const { return folder_ / kFileName; }
    std::set<std::string> contents() const {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder_))
            names.insert(entry.path().filename().string());
        return names;
    }
    static std::string read(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const fs::path &path, const std::string &text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path folder_;
};

// Written bytes arrive unchanged (no text mode) and replace the older file.
TEST_F(KatPlatform, ACompleteFileReplacesTheOlderOne) {
    write(final_file(), "older\n");
    TemporaryFile temp;
    ASSERT_TRUE(quorix::kat::open_temporary(folder().c_str(), kFileName, temp));
    EXPECT_EQ(contents().size(), 2u);  // the older file and the temporary one
    const std::string record = "Msg_Len = 0\nMsg = \n\r\n\x1a\n";
    std::fputs(record.c_str(), temp.stream);
    ASSERT_TRUE(quorix::kat::finish_temporary(temp, final_path().c_str(), true));
    EXPECT_EQ(read(final_file()), record);
    EXPECT_EQ(contents(), std::set<std::string>{kFileName});
}

// Ctrl-C while a file is written: the handler removes the temporary file
// (on Windows, once the process's handles on it close) and passes the event
// on, so the process still ends; the older file stays.
TEST_F(KatPlatform, AnInterruptRemovesTheTemporaryFileAndEndsTheProcess) {
    write(final_file(), "older\n");
    TemporaryFile temp;
    ASSERT_TRUE(quorix::kat::open_temporary(folder().c_str(), kFileName, temp));
    std::fputs("Msg_Len = 0\n", temp.stream);
    std::fflush(temp.stream);
    EXPECT_TRUE(quorix::kat_test::interrupt_writer(temp));
    EXPECT_EQ(contents(), std::set<std::string>{kFileName});
    EXPECT_EQ(read(final_file()), "older\n");
}

// The clean-up: a temporary file nobody writes goes; one whose writer is at
// it stays, and so does everything that only looks like a temporary file.
TEST_F(KatPlatform, TheCleanUpRemovesOnlyAbandonedTemporaryFiles) {
    const std::string abandoned = std::string(".") + kFileName + ".a1B2c3";
    const std::string lookalikes[] = {
        std::string(".") + kFileName + ".a1B2c",         // too short
        std::string(".") + kFileName + ".a1B2c3d",       // too long
        std::string(".") + kFileName + ".a1-2c3",        // not a letter or digit
        std::string(kFileName) + ".a1B2c3",              // not hidden
        std::string(".KAT_2_23_Quorix_768.txt.a1B2c3"),  // not one of the names given
    };
    write(folder_ / abandoned, "partial");
    for (const std::string &name : lookalikes) write(folder_ / name, "not ours");
    fs::create_directory(folder_ / (std::string(".") + kFileName + ".d1r2c3"));
    TemporaryFile live;
    ASSERT_TRUE(quorix::kat::open_temporary(folder().c_str(), kFileName, live));
    const std::string live_path = live.path;
    const std::string live_name = live_path.substr(live_path.rfind('/') + 1);

    const char *const names[] = {kFileName};
    quorix::kat::remove_abandoned_temporaries(folder().c_str(), names, 1);
    std::set<std::string> expected(std::begin(lookalikes), std::end(lookalikes));
    expected.insert(live_name);
    expected.insert(std::string(".") + kFileName + ".d1r2c3");
    EXPECT_EQ(contents(), expected);

    // Its writer finishes it as if nothing had happened.
    std::fputs("complete\n", live.stream);
    ASSERT_TRUE(quorix::kat::finish_temporary(live, final_path().c_str(), true));
    EXPECT_EQ(read(final_file()), "complete\n");
    EXPECT_EQ(contents().count(live_name), 0u);
}

}  // namespace
