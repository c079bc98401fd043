// Hashing one input of quorix768sum: a named file or standard input.  Every
// input, regular file or not, is read to its end in large pieces through one
// reusable buffer, as sha512sum reads: the digest is always that of the bytes
// actually read, whatever happens to the file's size meanwhile, and memory
// stays the same whatever the size of the input.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "quorix/quorix768.h"

namespace quorix::cli {

// A read buffer, one per thread that hashes: large enough that system calls
// cost next to nothing per byte, small enough to stay in the core's cache
// between the read and the hash.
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

// Called after each read with the number of bytes read so far.  It lets a
// test change the file between two reads, at a point it chooses.
using AfterRead = std::function<void(uint64_t bytes_so_far)>;

// Hashes `path` ("-" is standard input, which is read but not closed).
// `stop` is polled between reads so an abandoned run ends quickly.
HashResult hash_input(const std::string &path, const HashSettings &settings, ReadBuffer &buffer,
                      const std::atomic<bool> &stop, const AfterRead &after_read = nullptr);

}  // namespace quorix::cli
