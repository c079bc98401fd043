/*
 * Splits the bytes a read function delivers into lines, holding at most max_line_ bytes of each.
 * next() searches the unread part of the buffer, pos_ to end_, for a line feed and calls fill()
 * once that part is used up, so a line may span several buffers.
 */
#include "support/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quorix::support {

LineReader::Read LineReader::from_descriptor(int fd) {
    return [fd](char *data, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
            const auto n = read(fd, data, size);
            if (n >= 0 || errno != EINTR) return n;
        }
    };
}

LineReader::Read LineReader::from_stream(std::FILE *stream) {
    return [stream](char *data, std::size_t size) -> std::ptrdiff_t {
        const std::size_t n = std::fread(data, 1, size, stream);
        // A failure after some bytes delivers those first; the stream's error flag stays set for
        // the next empty read.
        if (n == 0 && std::ferror(stream)) {
            if (errno == 0) errno = EIO;
            return -1;
        }
        return static_cast<std::ptrdiff_t>(n);
    };
}

LineReader::LineReader(Read read, std::size_t max_line, LongLines long_lines,
                       std::size_t buffer_size)
    : read_(std::move(read)), max_line_(max_line), long_lines_(long_lines), buffer_(buffer_size) {}

bool LineReader::fill() {
    const std::ptrdiff_t n = read_(buffer_.data(), buffer_.size());
    if (n <= 0) {
        if (n < 0) error_ = errno;
        // Set on errors too, so the source is not read again.
        ended_ = true;
        return false;
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
}

bool LineReader::next(std::string &line) {
    line.clear();
    bool any = false;  // of a line begun
    while (!ended_) {
        if (pos_ == end_ && !fill()) break;
        // Reset only once a new line has a byte, so too_long() still describes the last line after
        // the end.
        if (!any) {
            any = true;
            too_long_ = false;
        }
        const char *start = buffer_.data() + pos_;
        const void *nl = std::memchr(start, '\n', end_ - pos_);
        const std::size_t take =
            nl != nullptr ? static_cast<std::size_t>(static_cast<const char *>(nl) - start)
                          : end_ - pos_;
        // With a limit of 4 and a buffer of 3, "abcde" passes at 3 and fails at 3 + 2.
        if (!too_long_ && line.size() + take > max_line_) {
            too_long_ = true;
            line.clear();
            if (long_lines_ == LongLines::stop) {
                ended_ = true;
                ++number_;
                return false;
            }
        }
        if (!too_long_) line.append(start, take);
        pos_ += take;
        if (nl != nullptr) {
            ++pos_;
            ++number_;
            return true;
        }
    }
    // The end of the input ends a last line without a line feed; a read
    // error leaves the line it cut short unread.
    if (!any || error_ != 0) return false;
    // An unterminated long line that was skipped also counts here, and is given empty.
    ++number_;
    return true;
}

}  // namespace quorix::support
