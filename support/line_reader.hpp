// Lines of a descriptor or a stream, read a buffer at a time, each held only
// up to a limit of the caller's: a file without line feeds cannot fill the
// memory.  quorix768sum reads its check files with it, the KAT checker its
// KAT files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quorix::support {

class LineReader {
public:
    // Reads at most `size` bytes into `data`: how many, 0 at the end of the
    // input, or -1 with errno set.
    using Read = std::function<std::ptrdiff_t(char *data, std::size_t size)>;

    // The reads of descriptor `fd`, retried after an interruption.
    static Read from_descriptor(int fd);
    // The reads of `stream`; a failure without an errno is EIO.
    static Read from_stream(std::FILE *stream);

    // What a line longer than the limit does: it ends the reading at once
    // (stop), or it is read to its end without being kept and given as too
    // long, and the reading goes on after it (skip).
    enum class LongLines { stop, skip };

    static constexpr std::size_t kBufferSize = 1 << 16;

    LineReader(Read read, std::size_t max_line, LongLines long_lines,
               std::size_t buffer_size = kBufferSize);

    // The next line, without its line feed (a last line without one is a
    // line too): true, or false at the end of the input, on a read error
    // (error(); the line it cut short is not given) and, with stop, at a line
    // longer than max_line.  With skip such a line is given empty, and
    // too_long() says so.
    bool next(std::string &line);

    // Of the last line read (given, or the long line that stopped the
    // reading): its number from 1, and whether it was longer than max_line.
    std::uint64_t number() const { return number_; }
    bool too_long() const { return too_long_; }
    // The errno of a failed read, or 0.
    int error() const { return error_; }

private:
    // Refills the buffer: false at the end of the input or on an error.
    bool fill();

    Read read_;
    std::size_t max_line_;
    LongLines long_lines_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t number_ = 0;  // more lines than a 32-bit size_t counts may come
    bool ended_ = false, too_long_ = false;
    int error_ = 0;
};

}  // namespace quorix::support
