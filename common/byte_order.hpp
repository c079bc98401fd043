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

template <class W>
constexpr W byte_swap(W w) {
    static_assert(sizeof(W) == 4 || sizeof(W) == 8);
    if constexpr (sizeof(W) == 8)
        return __builtin_bswap64(w);
    else
        return __builtin_bswap32(w);
}

// A word of type W (32 or 64 bits) stored in memory with byte order E.
template <class W, std::endian E>
inline W load_word(const uint8_t *p) {
    W w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native != E) w = byte_swap(w);
    return w;
}

template <class W, std::endian E>
inline void store_word(uint8_t *p, W w) {
    if constexpr (std::endian::native != E) w = byte_swap(w);
    std::memcpy(p, &w, sizeof w);
}

inline uint64_t load_le64(const uint8_t *p) { return load_word<uint64_t, std::endian::little>(p); }
inline void store_le64(uint8_t *p, uint64_t w) { store_word<uint64_t, std::endian::little>(p, w); }
// SM3's words are big-endian.
inline uint32_t load_be32(const uint8_t *p) { return load_word<uint32_t, std::endian::big>(p); }
inline void store_be32(uint8_t *p, uint32_t w) { store_word<uint32_t, std::endian::big>(p, w); }

}  // namespace
}  // namespace quorix
