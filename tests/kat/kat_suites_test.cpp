// Failure paths of the KAT suites, run in process in a scratch folder:
// allocations that fail (the suite's buffers, the generator's working
// buffers, the hash's working copy), files that cannot be written or renamed,
// and what each leaves in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test/kat_generator/KAT_CryptHash.hpp"
#include "test/kat_generator/kat_platform.hpp"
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

int count_lines(const std::string &text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The names in the folder "output", hidden ones included.
std::vector<std::string> folder_contents() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator("output"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kOlderFile = "an older complete file\n";

// Puts an older file under the suite's final name.
void write_older_file(const char *file) {
    std::filesystem::create_directory("output");
    std::FILE *f = std::fopen((std::filesystem::path("output") / file).c_str(), "wb");
    std::fputs(kOlderFile.c_str(), f);
    std::fclose(f);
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

// The n-th allocation of a suite fails: its result and its message.  The
// suite's temporary file is removed and the final name keeps what it held:
// nothing, or an older complete file.
TEST(KatSuites, AllocationFailures) {
    const struct {
        const Suite &suite;
        long failing;  // counted from the suite's first allocation
        int result;
        std::string message;
    } cases[] = {
        {k2_12, 1, -2, allocation_message(283)},
        {k2_12, 2, -2, allocation_message(291)},
        // A generator that cannot be instantiated stops the suite.
        {k2_12, 3, -2, generator_message(247)},
        {k2_12, 4, -2, generator_message(219)},
        {k2_12, 7, -2, generator_message(219)},
        {k2_12, 2 + kInstantiation + 1, -3, hash_message(k2_12.file, 305)},
        {k2_12, 2 + kInstantiation + 3, -3, hash_message(k2_12.file, 305)},
        {k2_23, 1, -2, allocation_message(366)},
        {k2_23, 2, -2, allocation_message(374)},
        {k2_23, 3, -2, generator_message(247)},
        {k2_23, 2 + kInstantiation + 1, -3, hash_message(k2_23.file, 385)},
        {k2_23, 2 + kInstantiation + 2, -3, hash_message(k2_23.file, 399)},
        {k2_23, 2 + kInstantiation + 3, -3, hash_message(k2_23.file, 414)},
        {k2_33, 1, -2, allocation_message(474)},
        {k2_33, 2, -2, allocation_message(482)},
        {kLoop, 1, -2, allocation_message(583)},
        {kLoop, 2, -2, allocation_message(590)},
        {kLoop, 3, -2, allocation_message(597)},
        {kLoop, 4, -2, generator_message(247)},
        {kLoop, 3 + kInstantiation + 1, -3, hash_message(kLoop.file, 606)},
        // A failure inside the chain stops it: no wrong digest is written.
        {kLoop, 3 + kInstantiation + 2, -3, hash_message(kLoop.file, 606)},
        {kLoop, 3 + kInstantiation + 4, -3, hash_message(kLoop.file, 606)},
    };
    for (const auto &c : cases) {
        for (const bool older : {false, true}) {
            SCOPED_TRACE(std::string(c.suite.name) + ", allocation " + std::to_string(c.failing) +
                         (older ? ", older file" : ", no older file"));
            ScratchFolder scratch;
            if (older) write_older_file(c.suite.file);
            StderrCapture err;
            quorix::kat_test::fail_nth_allocation(c.failing);
            const int result = c.suite.run();
            quorix::kat_test::fail_nth_allocation(0);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(err.text(), c.message);
            if (older) {
                EXPECT_EQ(folder_contents(), std::vector<std::string>{c.suite.file});
                EXPECT_EQ(read_file(std::filesystem::path("output") / c.suite.file), kOlderFile);
            } else {
                EXPECT_TRUE(folder_contents().empty());
            }
        }
    }
}

// A finished file replaces an older one under the final name, with the mode
// a newly created file gets (0666 less the umask), and nothing else remains.
TEST(KatSuites, ACompleteFileReplacesAnOlderOne) {
    ScratchFolder scratch;
    write_older_file(k2_23.file);
    const std::filesystem::path path = std::filesystem::path("output") / k2_23.file;
    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    const mode_t previous = umask(027);
    StderrCapture err;
    const int result = k2_23.run();
    umask(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(folder_contents(), std::vector<std::string>{k2_23.file});
    const std::string file = read_file(path);
    EXPECT_EQ(file.rfind("Msg_Len = 8388608\nMsg_Seed = \n", 0), 0u) << file.substr(0, 100);
    EXPECT_EQ(count_lines(file), 18);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The final name cannot be taken (a folder has it): the close line reports
// it, the temporary file is removed and the folder stays as it was.
TEST(KatSuites, AFinalNameThatCannotBeTakenFailsAtTheClose) {
    const struct {
        const Suite &suite;
        int close_line;
    } cases[] = {{k2_12, 320}, {k2_23, 428}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suite.name);
        ScratchFolder scratch;
        const std::filesystem::path path = std::filesystem::path("output") / c.suite.file;
        std::filesystem::create_directories(path / "inside");
        StderrCapture err;
        EXPECT_EQ(c.suite.run(), -1);
        EXPECT_EQ(err.text(), file_message(c.suite.file, c.close_line));
        EXPECT_EQ(folder_contents(), std::vector<std::string>{c.suite.file});
        EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
    }
}

// What a suite finds in the folder: temporary files of the suites' names
// that nobody holds locked were left by a run that was killed, and are
// removed, whichever suite they belong to.  One that is locked belongs to a
// run still going (here the lock is this test's, through an open file of its
// own) and stays, as does everything that has not exactly that form.
TEST(KatSuites, RemovesTheTemporaryFilesOfKilledRunsOnly) {
    enum Kind { plain_file, locked_file, directory, symlink_to_file };
    const struct {
        const char *name;
        Kind kind;
        bool removed;
    } cases[] = {
        {".KAT_2_12_Quorix_768.txt.a1B2c3", plain_file, true},
        {".KAT_Loop_Quorix_768.txt.Zz9900", plain_file, true},
        {".KAT_2_12_Quorix_768.txt.q0Q0q0", locked_file, false},
        {".KAT_2_33_Quorix_768.txt.Dir000", directory, false},
        {".KAT_2_23_Quorix_768.txt.Link00", symlink_to_file, false},
        {".KAT_2_12_Quorix_768.txt.a1B2c", plain_file, false},
        {".KAT_2_12_Quorix_768.txt.a1B2c3d", plain_file, false},
        {".KAT_2_12_Quorix_768.txt.a1-2c3", plain_file, false},
        {".KAT_2_12_Quorix_768.txt.a1B2c3.", plain_file, false},
        {"KAT_2_12_Quorix_768.txt.a1B2c3", plain_file, false},
        {".KAT_2_12_Quorix_768.tx.a1B2c3", plain_file, false},
        {".KAT_2_99_Quorix_768.txt.a1B2c3", plain_file, false},
    };
    ScratchFolder scratch;
    const std::filesystem::path folder = "output";
    std::filesystem::create_directory(folder);
    write_older_file("target");
    std::vector<int> locks;
    for (const auto &c : cases) {
        const std::filesystem::path path = folder / c.name;
        if (c.kind == directory) {
            std::filesystem::create_directory(path);
        } else if (c.kind == symlink_to_file) {
            std::filesystem::create_symlink("target", path);
        } else {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0) << c.name;
            if (c.kind == locked_file) {
                ASSERT_EQ(flock(fd, LOCK_EX), 0);
                locks.push_back(fd);
            } else {
                close(fd);
            }
        }
    }
    StderrCapture err;
    EXPECT_EQ(k2_12.run(), 0);
    EXPECT_EQ(err.text(), "");
    for (const auto &c : cases)
        EXPECT_EQ(std::filesystem::is_symlink(folder / c.name) ||
                      std::filesystem::exists(folder / c.name),
                  !c.removed)
            << c.name;
    EXPECT_EQ(read_file(folder / "target"), kOlderFile);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / k2_12.file));
    for (const int fd : locks) close(fd);
}

// Writes beyond `bytes` bytes of any file fail (EFBIG) for the lifetime of
// the object, as on a full file system.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        saved_handler_ = signal(SIGXFSZ, SIG_IGN);  // the write fails instead
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, saved_handler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_;
    void (*saved_handler_)(int);
    bool ok_;
};

// A file that could not be written completely is never reported as written
// nor given its final name, whether the loss shows while writing (the large
// KAT_2_12 file) or only when the stream is flushed at the end (KAT_2_23,
// small enough to stay in the stream's buffer).
TEST(KatSuites, WriteFailures) {
    const struct {
        const Suite &suite;
        int close_line;
    } cases[] = {{k2_12, 320}, {k2_23, 428}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suite.name);
        ScratchFolder scratch;
        write_older_file(c.suite.file);
        StderrCapture err;
        int result;
        {
            FileSizeLimit limit(512);
            ASSERT_TRUE(limit.ok());
            result = c.suite.run();
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(err.text(), file_message(c.suite.file, c.close_line));
        EXPECT_EQ(folder_contents(), std::vector<std::string>{c.suite.file});
        EXPECT_EQ(read_file(std::filesystem::path("output") / c.suite.file), kOlderFile);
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
        EXPECT_FALSE(quorix::kat::close_complete(f)) << bytes << " bytes";
    }
    FILE *f = std::tmpfile();
    std::fputs("Msg_Len = 0\n", f);
    EXPECT_TRUE(quorix::kat::close_complete(f));
}

}  // namespace
