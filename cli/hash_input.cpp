#include "cli/hash_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace quorix::cli {

void ReadBuffer::Free::operator()(unsigned char *p) const { std::free(p); }

ReadBuffer::ReadBuffer() {
    void *p = std::aligned_alloc(4096, kBytes);
    if (p == nullptr) throw std::bad_alloc();
    data_.reset(static_cast<unsigned char *>(p));
}

namespace {

// Closes a descriptor this program opened; standard input stays open.
struct Input {
    int fd;
    bool owned;
    ~Input() {
        if (owned) close(fd);
    }
};

HashResult failed(int error) {
    HashResult r;
    r.status = HashResult::Status::failed;
    r.error = error;
    return r;
}

}  // namespace

HashResult hash_input(const std::string &path, const HashSettings &settings, ReadBuffer &buffer,
                      const std::atomic<bool> &stop) {
    quorix768_state state;
    if (settings.implementation == nullptr)
        quorix768_init(&state);
    else if (quorix768_init_named(&state, settings.implementation) != 0)
        return failed(ENOTSUP);  // checked before any input is opened

    const bool is_stdin = path == "-";
    Input in{is_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY),
             !is_stdin};
    if (in.fd < 0) {
        in.owned = false;
        return failed(errno);
    }
    struct stat st;
    if (fstat(in.fd, &st) == 0 && S_ISREG(st.st_mode))
        posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // With --bits, read no further than the bytes that hold those bits: the
    // input may be endless (a device) or still being written (a pipe).
    const uint64_t want =
        settings.limit_bits ? settings.bits / 8 + (settings.bits % 8 != 0) : UINT64_MAX;
    const unsigned partial_bits = settings.limit_bits ? settings.bits % 8 : 0;
    uint64_t got = 0;
    while (got < want) {
        if (stop.load(std::memory_order_relaxed)) return HashResult{};
        const uint64_t left = want - got;
        const std::size_t ask = left < ReadBuffer::kBytes ? left : ReadBuffer::kBytes;
        const ssize_t n = read(in.fd, buffer.data(), ask);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (n == 0) break;
        const std::size_t bytes = static_cast<std::size_t>(n);
        got += bytes;
        int rc;
        if (got == want && partial_bits != 0) {
            rc = quorix768_update(&state, buffer.data(), bytes - 1);
            if (rc == 0)
                rc = quorix768_update_bits(&state, buffer.data() + bytes - 1, partial_bits);
        } else {
            rc = quorix768_update(&state, buffer.data(), bytes);
        }
        if (rc != 0) return failed(EFBIG);  // past 2^64 - 1 bits
    }
    HashResult r;
    if (settings.limit_bits && got < want) {
        r.status = HashResult::Status::too_short;
        return r;
    }
    quorix768_final(&state, r.digest);
    r.status = HashResult::Status::ok;
    return r;
}

}  // namespace quorix::cli
