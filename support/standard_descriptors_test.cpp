// The standard descriptors a program finds closed: for every combination of
// closed ones, each is open afterwards, still fails as a closed one would
// (reading standard input, writing standard output or error: EBADF), is
// remembered as closed, and the next file opened lands above them; the open
// ones are left as they were.  Each case runs in a child process, which
// reports through a pipe above the standard descriptors.
#include "support/standard_descriptors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quorix::support {
namespace {

// What the child found wrong, one line per fault; empty when all is right.
std::string check_in_child(unsigned closed) {
    struct stat before[3];
    for (int fd = 0; fd < 3; ++fd) fstat(fd, &before[fd]);
    for (int fd = 0; fd < 3; ++fd)
        if (closed >> fd & 1u) close(fd);
    std::string faults;
    auto fault = [&faults](int fd, const std::string &what) {
        faults += "descriptor " + std::to_string(fd) + ": " + what + "\n";
    };
    if (open_standard_descriptors() != 0) return "open_standard_descriptors failed\n";
    for (int fd = 0; fd < 3; ++fd) {
        const bool was_closed = closed >> fd & 1u;
        if (fcntl(fd, F_GETFD) == -1) fault(fd, "still closed");
        if (was_closed_at_start(fd) != was_closed) fault(fd, "remembered wrongly");
        struct stat now;
        fstat(fd, &now);
        if (!was_closed) {
            if (now.st_ino != before[fd].st_ino || now.st_dev != before[fd].st_dev)
                fault(fd, "an open one was replaced");
            continue;
        }
        char byte = 'x';
        errno = 0;
        const ssize_t n = fd == STDIN_FILENO ? read(fd, &byte, 1) : write(fd, &byte, 1);
        if (n != -1 || errno != EBADF) fault(fd, "usable; a closed one fails with EBADF");
    }
    const int next = open("/dev/null", O_RDONLY);
    if (next <= STDERR_FILENO) fault(next, "a file opened afterwards landed here");
    // Nothing was closed a second time: a later call changes nothing.
    if (open_standard_descriptors() != 0) faults += "second call failed\n";
    return faults;
}

class StandardDescriptors : public ::testing::TestWithParam<unsigned> {};

TEST_P(StandardDescriptors, ClosedOnesAreOpenedAndStillFailAsClosed) {
    const unsigned closed = GetParam();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_GT(report[0], STDERR_FILENO);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        const std::string faults = check_in_child(closed);
        const ssize_t n = write(report[1], faults.data(), faults.size());
        _exit(n == static_cast<ssize_t>(faults.size()) ? 0 : 1);
    }
    close(report[1]);
    std::string faults;
    char buf[512];
    ssize_t n;
    while ((n = read(report[0], buf, sizeof buf)) > 0) faults.append(buf, static_cast<size_t>(n));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(faults, "") << "closed: mask " << closed;
}

// Bit fd of the parameter: descriptor fd is closed when the program starts.
INSTANTIATE_TEST_SUITE_P(EveryCombination, StandardDescriptors, ::testing::Range(0u, 8u));

}  // namespace
}  // namespace quorix::support
