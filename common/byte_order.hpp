// Byte order, in one place.  A cell's two 64-bit words are native integers
// wherever they are held (the state, the initial value, every
// implementation's arithmetic); bytes become words only where message bytes
// are absorbed, and words become bytes only where the digest is written.
// There the words are little-endian: message byte 8k + j is bits 8j .. 8j + 7
// of word k, on every processor.  The KAT generator's SM3 reads and writes
// big-endian 32-bit words.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace quorix {
// Internal linkage, like the mode: each unit keeps its own copy.
namespace {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "words are either little- or big-endian");

inline uint64_t load_le64(const uint8_t *p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

inline void store_le64(uint8_t *p, uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    std::memcpy(p, &w, sizeof w);
}

// SM3's words are big-endian.
inline uint32_t load_be32(const uint8_t *p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
    return w;
}

inline void store_be32(uint8_t *p, uint32_t w) {
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
    std::memcpy(p, &w, sizeof w);
}

}  // namespace
}  // namespace quorix
