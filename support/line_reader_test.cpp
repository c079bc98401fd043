// The bounded line reader: lines and their numbers whatever the buffer's
// size (so that a buffer boundary falls inside a line, at its line feed and
// between lines), a line exactly at the limit and one byte over it in both
// ways of treating long lines, a last line without a line feed, and read
// errors, which give no line they cut short; then the descriptor and stream
// sources on files and a directory (a read error).
#include "support/line_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace quorix::support {
namespace {

using LongLines = LineReader::LongLines;

// Everything `reader` gives until it ends, as "text@number" per line (a long
// line skipped as "long@number"), then how it ended: "end", "stop" (at a
// long line) or "error" with the errno's name, and the number of the last
// line read.
std::string drain(LineReader &reader) {
    std::string out, line;
    std::uint64_t given = 0;
    while (reader.next(line)) {
        given = reader.number();
        out += (reader.too_long() ? "long" : line) + "@" + std::to_string(given) + "|";
    }
    const bool stopped = reader.too_long() && reader.number() != given;
    const std::string how = reader.error() == EIO      ? "error EIO"
                            : reader.error() == EISDIR ? "error EISDIR"
                            : reader.error() != 0      ? "error " + std::to_string(reader.error())
                            : stopped                  ? "stop"
                                                       : "end";
    out += how + "@" + std::to_string(reader.number());
    // Once ended, it stays ended.
    if (reader.next(line) || !line.empty()) out += "|gave more";
    return out;
}

// A source that hands out `text`, as much as each read asks for, then
// fails with `error` (or ends, when 0).
LineReader::Read from_text(std::string text, int error = 0) {
    return [text = std::move(text), error, at = std::size_t{0}](
               char *data, std::size_t size) mutable -> std::ptrdiff_t {
        const std::size_t n = std::min(size, text.size() - at);
        if (n == 0 && error != 0) {
            errno = error;
            return -1;
        }
        std::memcpy(data, text.data() + at, n);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
    };
}

struct Case {
    const char *what;
    std::string input;
    const char *skipped;  // what a reader that skips long lines gives
    const char *stopped;  // what one that stops at them gives
};

// The limit is 4 bytes.
const Case kCases[] = {
    {"nothing", "", "end@0", "end@0"},
    {"lines", "ab\ncd\n", "ab@1|cd@2|end@2", "ab@1|cd@2|end@2"},
    {"a last line without a line feed", "ab\ncd", "ab@1|cd@2|end@2", "ab@1|cd@2|end@2"},
    {"empty lines", "\n\nx\n", "@1|@2|x@3|end@3", "@1|@2|x@3|end@3"},
    {"a line at the limit", "abcd\nef\n", "abcd@1|ef@2|end@2", "abcd@1|ef@2|end@2"},
    {"a last line at the limit without a line feed", "ab\nabcd", "ab@1|abcd@2|end@2",
     "ab@1|abcd@2|end@2"},
    {"a line one byte over", "ab\nabcde\nef\n", "ab@1|long@2|ef@3|end@3", "ab@1|stop@2"},
    {"a last line one byte over without a line feed", "ab\nabcde", "ab@1|long@2|end@2",
     "ab@1|stop@2"},
    {"a line far over, then one at the limit", "abcdefghijklmnopqrstuvwxyz\nabcd\n",
     "long@1|abcd@2|end@2", "stop@1"},
    {"two long lines in a row", "abcdef\nghijkl\n\n", "long@1|long@2|@3|end@3", "stop@1"},
};

class LineReaderCases : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LineReaderCases, LinesAndTheirNumbersWhateverTheBufferSize) {
    const std::size_t buffer = GetParam();
    for (const Case &c : kCases) {
        for (const LongLines mode : {LongLines::skip, LongLines::stop}) {
            LineReader reader(from_text(c.input), 4, mode, buffer);
            EXPECT_EQ(drain(reader), mode == LongLines::skip ? c.skipped : c.stopped)
                << c.what << (mode == LongLines::skip ? ", skipped" : ", stopped") << ", buffer of "
                << buffer;
        }
    }
}

// Buffers smaller than a line, as long as one, around the limit, and larger
// than any input.
INSTANTIATE_TEST_SUITE_P(Buffers, LineReaderCases, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 64));

TEST(LineReader, AReadErrorGivesNoLineItCutShort) {
    struct {
        const char *input;
        const char *gives;
    } const cases[] = {
        {"", "error EIO@0"},
        {"ab\n", "ab@1|error EIO@1"},
        {"ab\ncd", "ab@1|error EIO@1"},
        {"ab\nabcdef", "ab@1|error EIO@1"},  // skipping a long line
    };
    for (const auto &c : cases) {
        for (const std::size_t buffer : {1, 3, 64}) {
            LineReader reader(from_text(c.input, EIO), 4, LongLines::skip, buffer);
            EXPECT_EQ(drain(reader), c.gives) << c.input << ", buffer of " << buffer;
        }
    }
}

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string &text) {
        const int fd = mkstemp(path_);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    }
    ~TemporaryFile() { unlink(path_); }
    const char *path() const { return path_; }

private:
    char path_[32] = "/tmp/line_reader_XXXXXX";
};

TEST(LineReaderSources, ADescriptorsLinesAndReadError) {
    // A file rather than a pipe: WebAssembly's pipes never report their end,
    // and a file gives the reader the same bytes.
    const TemporaryFile file("abc\nde\nfgh");
    const int descriptor = open(file.path(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    LineReader whole(LineReader::from_descriptor(descriptor), 4, LongLines::skip);
    EXPECT_EQ(drain(whole), "abc@1|de@2|fgh@3|end@3");
    close(descriptor);

    const int folder = open("/", O_RDONLY);
    ASSERT_GE(folder, 0);
    LineReader directory(LineReader::from_descriptor(folder), 4, LongLines::skip);
    EXPECT_EQ(drain(directory), "error EISDIR@0");
    close(folder);
}

TEST(LineReaderSources, AStreamsLinesAndReadError) {
    const TemporaryFile file("ab\nabcde\nxy");
    for (const LongLines mode : {LongLines::skip, LongLines::stop}) {
        std::FILE *f = std::fopen(file.path(), "rb");
        ASSERT_NE(f, nullptr);
        LineReader reader(LineReader::from_stream(f), 4, mode);
        EXPECT_EQ(drain(reader),
                  mode == LongLines::skip ? "ab@1|long@2|xy@3|end@3" : "ab@1|stop@2");
        std::fclose(f);
    }

    // A folder opens as a stream, whose reads fail.
    std::FILE *folder = std::fopen("/", "rb");
    if (folder == nullptr) GTEST_SKIP() << "this system does not open a folder as a stream";
    LineReader directory(LineReader::from_stream(folder), 4, LongLines::stop);
    EXPECT_EQ(drain(directory), "error EISDIR@0");
    std::fclose(folder);
}

}  // namespace
}  // namespace quorix::support
