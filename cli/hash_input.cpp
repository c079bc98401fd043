#include "cli/hash_input.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <utility>

#include "support/platform.hpp"

namespace quorix::cli {

namespace platform = support::platform;

constexpr std::align_val_t kPageAlignment{4096};

void ReadBuffer::Free::operator()(unsigned char *p) const { ::operator delete(p, kPageAlignment); }

ReadBuffer::ReadBuffer()
    : data_(static_cast<unsigned char *>(::operator new(kBytes, kPageAlignment))) {}

bool may_block(const std::string &path) {
    platform::FileKind kind;
    const bool known =
        path == "-" ? platform::kind_of(STDIN_FILENO, kind) : platform::kind_of(path.c_str(), kind);
    return known && !platform::never_waits(kind);
}

// One input being hashed: its descriptor, its state, and the bytes read but
// not yet hashed.  With --bits the input is read no further than the bytes
// that hold those bits (it may be endless, a device, or still being
// written), and the last byte goes in with only its leading bits.
struct LaneHasher::Lane {
    HashTask *task = nullptr;
    ReadBuffer buffer;
    int fd = -1;
    bool owned = false;  // standard input stays open
    bool opened = false;
    bool alone = false;         // hashed alone, once no other lane is open
    bool await_writer = false;  // a FIFO opened without waiting for its writer
    quorix768_state state;
    uint64_t want = 0;  // bytes wanted (all of them without --bits)
    uint64_t got = 0;   // bytes hashed
    unsigned partial_bits = 0;
    std::size_t pos = 0, have = 0;  // the unhashed bytes in the buffer

    // Whether hashing `n` more bytes ends a message inside a byte.
    bool ends_inside_byte(std::size_t n) const { return partial_bits != 0 && got + n == want; }

    // Hashes the next `n` bytes of the buffer on their own; false past
    // 2^64 - 1 bits.
    bool absorb_alone(std::size_t n) {
        const unsigned char *p = buffer.data() + pos;
        if (ends_inside_byte(n))
            return quorix768_update(&state, p, n - 1) == 0 &&
                   quorix768_update_bits(&state, p + n - 1, partial_bits) == 0;
        return quorix768_update(&state, p, n) == 0;
    }

    // Opens the input; an errno when it cannot be hashed.
    int open_input() {
        opened = true;
        const HashSettings &settings = task->settings;
        if (settings.implementation == nullptr)
            quorix768_init(&state);
        else if (quorix768_init_named(&state, settings.implementation) != 0)
            return ENOTSUP;  // checked before any input is opened
        want = settings.limit_bits ? settings.bits / 8 + (settings.bits % 8 != 0) : UINT64_MAX;
        partial_bits = settings.limit_bits ? settings.bits % 8 : 0;
        got = pos = have = 0;

        const bool is_stdin = task->path == "-";
        // An input hashed alone may wait here, as a FIFO waits for its
        // writer; one beside others must not.
        const bool opened_alone = alone;
        fd = is_stdin ? STDIN_FILENO : platform::open_for_reading(task->path.c_str(), opened_alone);
        if (fd < 0) return errno;
        owned = !is_stdin;
        // A standard input not open for reading (closed at start, which
        // leaves it open for writing only) fails even where nothing would be
        // read (--bits=0).
        if (is_stdin) {
            const int status = platform::check_open_for_reading(fd);
            if (status != 0) return status;
        }
        // A directory opens, and only a read says what it is; --bits=0
        // reads nothing, so it is asked here, for every length alike.
        if (platform::FileKind kind; platform::kind_of(fd, kind)) {
            if (kind == platform::FileKind::directory) return EISDIR;
            if (kind == platform::FileKind::regular) platform::advise_sequential(fd);
            if (!platform::never_waits(kind) && !alone) {
                // Its name was given to such an input since may_block.
                alone = true;
                await_writer = kind == platform::FileKind::fifo;
            }
        }
        if (owned && !opened_alone) {
            const int status = platform::reads_may_wait(fd);
            if (status != 0) return status;
        }
        return 0;
    }

    // Before the first read of a FIFO that was opened without waiting: a
    // read before its writer came would end it at once, empty.  poll waits
    // for the writer, or for data and the writer gone.
    void wait_for_writer() {
        if (!await_writer) return;
        await_writer = false;
        platform::wait_for_writer(fd);
    }

    void close_input() {
        if (owned) close(fd);
        fd = -1;
        owned = opened = alone = await_writer = false;
        task = nullptr;
    }
};

std::size_t LaneHasher::default_lanes() {
    return static_cast<std::size_t>(std::max(quorix768_lanes(), 1));
}

LaneHasher::LaneHasher(std::size_t lanes, AfterRead after_read)
    : lane_count_(std::max<std::size_t>(lanes, 1)),
      lanes_(lane_count_),
      after_read_(std::move(after_read)) {}

LaneHasher::~LaneHasher() {
    for (Lane &lane : lanes_)
        if (lane.task != nullptr) lane.close_input();
}

void LaneHasher::start(HashTask &task) {
    for (Lane &lane : lanes_) {
        if (lane.task == nullptr) {
            lane.task = &task;
            lane.alone = task.alone;
            ++active_;
            if (lane.alone) ++alone_;
            return;
        }
    }
}

void LaneHasher::end(Lane &lane, HashResult::Status status, int error,
                     const std::function<void(HashTask &)> &finished) {
    HashTask &task = *lane.task;
    // final refuses only null pointers: a refusal would be a fault, reported
    // as a failed input rather than a digest never written.
    if (status == HashResult::Status::ok && quorix768_final(&lane.state, task.result.digest) != 0) {
        status = HashResult::Status::failed;
        error = EINVAL;
    }
    task.result.status = status;
    task.result.error = error;
    if (lane.alone) --alone_;
    lane.close_input();
    --active_;
    finished(task);
}

void LaneHasher::step(const std::atomic<bool> &stop,
                      const std::function<void(HashTask &)> &finished) {
    using Status = HashResult::Status;
    // The lanes that take part: those hashed together, or, once none of
    // them is left, the first of those hashed alone.
    const Lane *solo = nullptr;
    bool any_together = false;
    for (const Lane &lane : lanes_) {
        if (lane.task == nullptr) continue;
        if (!lane.alone)
            any_together = true;
        else if (solo == nullptr)
            solo = &lane;
    }
    if (any_together) solo = nullptr;
    const auto takes_part = [solo](const Lane &lane) {
        return lane.task != nullptr && (solo != nullptr ? &lane == solo : !lane.alone);
    };

    // Fill the empty buffers; inputs that end or fail leave here.
    for (Lane &lane : lanes_) {
        if (!takes_part(lane)) continue;
        if (stop.load(std::memory_order_relaxed)) {
            end(lane, Status::stopped, 0, finished);
            continue;
        }
        if (!lane.opened) {
            const bool was_alone = lane.alone;
            const int error = lane.open_input();
            const bool turned_alone = lane.alone && !was_alone;
            if (turned_alone) ++alone_;
            if (error != 0) {
                end(lane, Status::failed, error, finished);
                continue;
            }
            if (turned_alone) continue;  // its turn comes when the others have ended
        }
        lane.wait_for_writer();
        if (lane.have != 0) continue;
        if (lane.got == lane.want) {
            end(lane, Status::ok, 0, finished);
            continue;
        }
        const uint64_t left = lane.want - lane.got;
        const std::size_t ask = left < ReadBuffer::kBytes ? left : ReadBuffer::kBytes;
        ssize_t n;
        do n = read(lane.fd, lane.buffer.data(), ask);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            end(lane, Status::failed, errno, finished);
            continue;
        }
        if (n == 0) {
            end(lane, lane.task->settings.limit_bits ? Status::too_short : Status::ok, 0, finished);
            continue;
        }
        lane.pos = 0;
        lane.have = static_cast<std::size_t>(n);
        if (after_read_) {
            if (const int error = after_read_(*lane.task, lane.got + lane.have); error != 0)
                end(lane, Status::failed, error, finished);
        }
    }

    // Hash as many bytes from every lane as the shortest holds: together,
    // except a piece that ends its message inside a byte.
    std::size_t n = SIZE_MAX;
    for (const Lane &lane : lanes_)
        if (takes_part(lane)) n = std::min(n, lane.have);
    if (n == SIZE_MAX) return;
    quorix768_state *states[64];
    const void *data[64];
    Lane *together[64];
    std::size_t count = 0;
    for (Lane &lane : lanes_) {
        if (!takes_part(lane)) continue;
        if (lane.ends_inside_byte(n) || count == std::size(states)) {
            if (!lane.absorb_alone(n)) end(lane, Status::failed, EFBIG, finished);
            continue;
        }
        states[count] = &lane.state;
        data[count] = lane.buffer.data() + lane.pos;
        together[count++] = &lane;
    }
    // Refused only past 2^64 - 1 bits, and then for all: one by one, each
    // lane learns whether it is the one.
    if (quorix768_update_many(count, states, data, n) != 0) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!together[i]->absorb_alone(n)) end(*together[i], Status::failed, EFBIG, finished);
        }
    }
    for (Lane &lane : lanes_) {
        if (!takes_part(lane)) continue;
        lane.got += n;
        lane.pos += n;
        lane.have -= n;
        if (lane.got == lane.want) end(lane, Status::ok, 0, finished);
    }
}

}  // namespace quorix::cli
