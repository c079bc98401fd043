#include "lib/hash_frames.hpp"

#include <cstddef>
#include <cstdint>

#include "common/quorix_mode.hpp"

namespace quorix {
namespace {

// Optimised, the implementations' frames take less than 2 KiB (about 3 KiB
// with an address sanitizer's redzones); unoptimised code passes the state
// by value through many more frames, down to some 16 KiB.
#if defined(__OPTIMIZE__)
constexpr std::size_t kHashFrames = 4096;
#else
constexpr std::size_t kHashFrames = 32768;
#endif

}  // namespace

// Its frame lies over those of the hash calls that have returned.  Not
// instrumented by an address sanitizer, which may move the area off the
// machine stack.
__attribute__((noinline, no_sanitize("address"))) void clear_hash_frames() {
    uint8_t area[kHashFrames];
    wipe(area, sizeof area);
}

}  // namespace quorix
