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

HashResult with_status(HashResult::Status status, int error = 0) {
    HashResult r;
    r.status = status;
    r.error = error;
    return r;
}

// The message so far: bytes go in as they come, and with --bits the last
// byte goes in with only its leading bits.
class Message {
public:
    Message(const HashSettings &settings, quorix768_state &state)
        : state_(state),
          want_(settings.limit_bits ? settings.bits / 8 + (settings.bits % 8 != 0) : UINT64_MAX),
          partial_bits_(settings.limit_bits ? settings.bits % 8 : 0) {}

    // Bytes still wanted (all of them without --bits).
    uint64_t left() const { return want_ - got_; }
    uint64_t got() const { return got_; }
    bool complete() const { return got_ == want_; }

    // Appends `n` bytes, n <= left(); false past 2^64 - 1 bits.
    bool absorb(const unsigned char *p, std::size_t n) {
        got_ += n;
        if (got_ == want_ && partial_bits_ != 0) {
            return quorix768_update(&state_, p, n - 1) == 0 &&
                   quorix768_update_bits(&state_, p + n - 1, partial_bits_) == 0;
        }
        return quorix768_update(&state_, p, n) == 0;
    }

private:
    quorix768_state &state_;
    const uint64_t want_;
    const unsigned partial_bits_;
    uint64_t got_ = 0;
};

}  // namespace

HashResult hash_input(const std::string &path, const HashSettings &settings, ReadBuffer &buffer,
                      const std::atomic<bool> &stop, const AfterRead &after_read) {
    using Status = HashResult::Status;
    quorix768_state state;
    if (settings.implementation == nullptr)
        quorix768_init(&state);
    else if (quorix768_init_named(&state, settings.implementation) != 0)
        return with_status(Status::failed, ENOTSUP);  // checked before any input is opened

    const bool is_stdin = path == "-";
    Input in{is_stdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY),
             !is_stdin};
    if (in.fd < 0) {
        in.owned = false;
        return with_status(Status::failed, errno);
    }

    // A directory opens, and only a read says what it is; --bits=0 reads
    // nothing, so it is asked here, for every length alike.
    struct stat st;
    if (fstat(in.fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return with_status(Status::failed, EISDIR);
        if (S_ISREG(st.st_mode)) posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    // With --bits, no further than the bytes that hold those bits: the input
    // may be endless (a device) or still being written.
    Message message(settings, state);
    while (!message.complete()) {
        if (stop.load(std::memory_order_relaxed)) return with_status(Status::stopped);
        const uint64_t left = message.left();
        const std::size_t ask = left < ReadBuffer::kBytes ? left : ReadBuffer::kBytes;
        const ssize_t n = read(in.fd, buffer.data(), ask);
        if (n < 0) {
            if (errno == EINTR) continue;
            return with_status(Status::failed, errno);
        }
        if (n == 0) break;
        if (!message.absorb(buffer.data(), static_cast<std::size_t>(n)))
            return with_status(Status::failed, EFBIG);  // past 2^64 - 1 bits
        if (after_read) after_read(message.got());
    }
    if (settings.limit_bits && !message.complete()) return with_status(Status::too_short);
    HashResult r = with_status(Status::ok);
    quorix768_final(&state, r.digest);
    return r;
}

}  // namespace quorix::cli
