// The byte pattern from which the benchmark and the digest dump build their
// messages: byte i = (131 * i + 17) mod 256, beginning 11 94 17 9a.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorix::tools {

inline void fill_test_pattern(uint8_t *buf, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) buf[i] = static_cast<uint8_t>(131 * i + 17);
}

}  // namespace quorix::tools
