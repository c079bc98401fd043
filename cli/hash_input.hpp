// Hashing the inputs of quorix768sum: named files and standard input.  Every
// input, regular file or not, is read to its end in large pieces through a
// reusable buffer, as sha512sum reads: the digest is always that of the bytes
// actually read, whatever happens to the file's size meanwhile, and memory
// stays the same whatever the size of the input.
//
// One message is a serial chain of rounds that leaves much of a wide
// processor idle, so a hasher keeps several inputs open at once, one per
// lane of the library, and advances them together (quorix768_update_many):
// each step reads into the lanes whose buffers are empty, then hashes the
// same number of bytes from every lane.  An input that ends leaves its lane
// to the next one.
//
// Lanes are for inputs that never wait: regular files and disks.  Opening or
// reading anything else (a FIFO, a pipe, a terminal, a character device)
// may wait for another process, which may itself wait for an input that
// comes earlier: two FIFOs filled one after the other by one writer hang a
// reader that opens both.  Such an input is opened only when nothing else
// is open in its hasher, and hashed alone, nothing joining it until it
// ends; an input is asked what it is before it is opened (may_block).  A
// lane's input is opened without waiting (O_NONBLOCK) and asked again, in
// case its name changed meanwhile: one that turns out to be such an input
// waits until the other lanes have ended, then is read alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorix/quorix768.h"

namespace quorix::cli {

// A read buffer, one per lane: large enough that system calls cost next to
// nothing per byte, small enough that the buffers of all lanes stay in the
// core's cache between the read and the hash.
class ReadBuffer {
public:
    static constexpr std::size_t kBytes = std::size_t{1} << 17;
    ReadBuffer();
    unsigned char *data() { return data_.get(); }

private:
    struct Free {
        void operator()(unsigned char *p) const;
    };
    std::unique_ptr<unsigned char, Free> data_;
};

struct HashSettings {
    const char *implementation = nullptr;  // nullptr: the library's choice
    bool limit_bits = false;               // hash only the first `bits` bits
    uint64_t bits = 0;
};

struct HashResult {
    enum class Status {
        ok,
        failed,     // `error` holds the errno of the open or read
        too_short,  // the input ended before `bits` bits
        stopped,    // the run is being abandoned
    };
    Status status = Status::stopped;
    int error = 0;
    unsigned char digest[QUORIX768_DIGEST_BYTES];
};

// One input ("-" is standard input, which is read but not closed) and, once
// hashed, its result.
struct HashTask {
    std::string path;
    HashSettings settings;
    bool alone = false;  // may_block(path): opened and hashed alone
    HashResult result;
};

// Whether opening or reading `path` ("-": standard input) may wait for
// another process: anything but a regular file, a block device or a
// directory (which fails at once); a name that does not exist fails at once
// too.
bool may_block(const std::string &path);

// Called after each read of `task` with the number of bytes read from it so
// far.  It lets a test change a file between two reads, at a point it
// chooses, or fail the read: a non-zero return is taken as the errno of a
// failed read.
using AfterRead = std::function<int(const HashTask &task, uint64_t bytes_so_far)>;

class LaneHasher {
public:
    // The number of lanes worth having: the library's for its default
    // implementation (1 where it has none).
    static std::size_t default_lanes();

    explicit LaneHasher(std::size_t lanes = default_lanes(), AfterRead after_read = nullptr);
    ~LaneHasher();  // closes what is still open
    LaneHasher(const LaneHasher &) = delete;
    LaneHasher &operator=(const LaneHasher &) = delete;

    // No task may start: every lane is taken, or an input is hashed alone.
    bool full() const { return active_ == lane_count_ || alone_ != 0; }
    bool idle() const { return active_ == 0; }

    // Puts `task` in a free lane (there must be one: !full()).  The input
    // is opened by the next step, or, for a task.alone, by the first step
    // after the others have ended.
    void start(HashTask &task);

    // Advances every input in a lane by one piece.  Each task that ends
    // (hashed, failed, or stopped when `stop` is set) leaves its lane and is
    // passed to `finished` with its result.
    void step(const std::atomic<bool> &stop, const std::function<void(HashTask &)> &finished);

private:
    struct Lane;
    void end(Lane &lane, HashResult::Status status, int error,
             const std::function<void(HashTask &)> &finished);

    std::size_t lane_count_;
    std::vector<Lane> lanes_;
    std::size_t active_ = 0;
    std::size_t alone_ = 0;  // tasks in a lane that are hashed alone
    AfterRead after_read_;
};

}  // namespace quorix::cli
