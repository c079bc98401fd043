// What quorix768sum says: results on standard output, buffered here rather
// than by stdio so that the errno of a failed write is at hand for the
// message, and one-line diagnostics on standard error.  One object, made by
// main and passed to whatever writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorix::cli {

class Output {
public:
    // `program` begins each diagnostic; a terminal gets each result line as
    // it is ready, anything else gets large writes.
    explicit Output(std::string_view program);
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    std::string_view program() const { return program_; }

    // The text waiting for standard output; results are appended to it.
    std::string &text() { return text_; }

    // Called after each result; false once a write has failed.
    bool end_item();

    bool flush();

    // Flushes and closes standard output, so that an error the device
    // reports only at close is seen too.  A standard output that was closed
    // from the start is no error when nothing had to be written to it.
    bool close();

    // The errno of the first failed write to standard output, or 0.
    int error() const { return error_; }

    // "program: message" on standard error.  Standard output is flushed
    // first, so that both keep their order when they go to the same place.
    void diag(std::string_view message);

    // Reports the failed write to standard output; returns the exit status.
    int write_error();

    // A usage error: the message (if any) and the hint to --help; returns
    // the exit status.
    int usage_error(std::string_view message);

private:
    std::string program_;
    std::string text_;
    bool terminal_;
    bool wrote_ = false;
    int error_ = 0;
};

}  // namespace quorix::cli
