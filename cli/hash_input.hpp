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
    HashResult result;
};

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

    bool full() const { return active_ == lane_count_; }
    bool idle() const { return active_ == 0; }

    // Puts `task` in a free lane (there must be one: !full()).  The input
    // is opened by the next step.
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
    AfterRead after_read_;
};

}  // namespace quorix::cli
