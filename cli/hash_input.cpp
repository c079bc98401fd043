#include "cli/hash_input.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <mutex>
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

// A regular file larger than one read is mapped a window at a time, which
// saves the copy into the buffer: half the system time of reading it.
// Mapped pages count as resident, so the window bounds the memory.
constexpr std::size_t kWindowBytes = std::size_t{2} << 20;

// A mapped file that shrinks while it is hashed raises SIGBUS on the pages
// past its new end.  The thread that touches them jumps back out and reports
// it instead of the whole program dying.
thread_local sigjmp_buf *t_mapped_hash = nullptr;

extern "C" void on_sigbus(int sig) {
    if (t_mapped_hash != nullptr) siglongjmp(*t_mapped_hash, 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void install_sigbus_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa = {};
        sa.sa_handler = on_sigbus;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, nullptr);
    });
}

enum class Mapped { done, not_mappable, failed, shrank, stopped };

// Hashes `bytes` bytes of the file from its start.  The next window is
// requested from the disk while this one is hashed.
Mapped hash_mapped(int fd, uint64_t bytes, Message &message, int &error,
                   const std::atomic<bool> &stop) {
    install_sigbus_handler();
    for (uint64_t offset = 0; offset < bytes; offset += kWindowBytes) {
        if (stop.load(std::memory_order_relaxed)) return Mapped::stopped;
        const std::size_t n =
            bytes - offset < kWindowBytes ? static_cast<std::size_t>(bytes - offset) : kWindowBytes;
        void *const map =
            mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(offset));
        if (map == MAP_FAILED) {
            error = errno;
            // A file system that cannot map files is read instead.
            return offset == 0 ? Mapped::not_mappable : Mapped::failed;
        }
        if (offset + n < bytes)
            posix_fadvise(fd, static_cast<off_t>(offset + n), kWindowBytes, POSIX_FADV_WILLNEED);
        sigjmp_buf jump;
        if (sigsetjmp(jump, 1) != 0) {
            t_mapped_hash = nullptr;
            munmap(map, n);
            return Mapped::shrank;
        }
        t_mapped_hash = &jump;
        const bool ok = message.absorb(static_cast<const unsigned char *>(map), n);
        t_mapped_hash = nullptr;
        munmap(map, n);
        if (!ok) {
            error = EFBIG;
            return Mapped::failed;
        }
    }
    return Mapped::done;
}

}  // namespace

HashResult hash_input(const std::string &path, const HashSettings &settings, ReadBuffer &buffer,
                      const std::atomic<bool> &stop) {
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
    Message message(settings, state);

    struct stat st;
    const bool regular = fstat(in.fd, &st) == 0 && S_ISREG(st.st_mode);
    bool mapped = false;
    if (regular) {
        posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        // Standard input may be a file already partly read: map only from
        // the start of a file this program opened.
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        if (!is_stdin && size > ReadBuffer::kBytes) {
            int error = 0;
            const uint64_t bytes = size < message.left() ? size : message.left();
            switch (hash_mapped(in.fd, bytes, message, error, stop)) {
                case Mapped::done:
                    mapped = true;
                    break;
                case Mapped::not_mappable:
                    break;
                case Mapped::failed:
                    return with_status(Status::failed, error);
                case Mapped::shrank:
                    return with_status(Status::shrank);
                case Mapped::stopped:
                    return with_status(Status::stopped);
            }
        }
    }

    // Otherwise read.  With --bits, no further than the bytes that hold those
    // bits: the input may be endless (a device) or still being written.
    while (!mapped && !message.complete()) {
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
    }
    if (settings.limit_bits && !message.complete()) return with_status(Status::too_short);
    HashResult r = with_status(Status::ok);
    quorix768_final(&state, r.digest);
    return r;
}

}  // namespace quorix::cli
