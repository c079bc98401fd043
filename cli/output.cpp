/*
 * Gathers results in text_ and passes them to standard output in batches. The first failed write
 * stays in error_; from then on flush discards text unwritten and end_item, flush and close return
 * false.
 */
#include "cli/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/platform.hpp"

namespace quorix::cli {

using support::platform::write_all;

Output::Output(std::string_view program)
    : program_(program), terminal_(support::platform::is_terminal(STDOUT_FILENO)) {}

bool Output::end_item() {
    // Off a terminal, 65535 bytes still wait; the item that reaches 65536 triggers the write.
    if (terminal_ || text_.size() >= 1 << 16) flush();
    return error_ == 0;
}

bool Output::flush() {
    if (error_ == 0 && !text_.empty()) {
        error_ = write_all(STDOUT_FILENO, text_.data(), text_.size());
        wrote_ = true;
    }
    text_.clear();
    return error_ == 0;
}

bool Output::close() {
    if (!flush()) return false;
    // EBADF counts only once a write was attempted; an interrupted close (EINTR) is not recorded
    // as an error.
    if (::close(STDOUT_FILENO) != 0 && (wrote_ || errno != EBADF)) {
        if (errno != EINTR) error_ = errno;
    }
    return error_ == 0;
}

void Output::diag(std::string_view message) {
    flush();
    std::string line = program_;
    line += ": ";
    line += message;
    line += '\n';
    write_all(STDERR_FILENO, line.data(), line.size());
}

int Output::write_error() {
    diag(std::string("write error: ") + std::strerror(error_));
    return 1;
}

int Output::usage_error(std::string_view message) {
    if (!message.empty()) diag(message);
    const std::string hint = "Try '" + program_ + " --help' for more information.\n";
    write_all(STDERR_FILENO, hint.data(), hint.size());
    return 1;
}

}  // namespace quorix::cli
