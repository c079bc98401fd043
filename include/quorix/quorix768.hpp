// quorix768.hpp: a header-only C++20 interface over the quorix768 C API.
//
//     #include <quorix/quorix768.hpp>
//     quorix::Quorix768 h;
//     h.update("ab").update("c");
//     std::string hex = h.hexdigest();          // the digest of "abc"
//     auto d = quorix::Quorix768::hash("abc");  // the same, in one call
//
// Misuse throws: std::logic_error for an update after a partial byte,
// std::length_error when the total length would pass 2^64 - 1 bits,
// std::invalid_argument for an unknown or unsupported implementation name,
// std::out_of_range when update_bits is given fewer bytes than its bit count
// needs.  The C API underneath never throws.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "quorix/quorix768.h"

namespace quorix {

// A contiguous range of byte-sized elements: std::string, std::vector<char>,
// std::vector<std::uint8_t>, std::array<std::byte, N>, uint8_t[N], ...  A
// char array is left to std::string_view: it is a string literal, whose
// terminating zero is not part of the text.
template <class R>
concept ByteContainer =
    std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
        !(std::is_array_v<std::remove_cvref_t<R>> &&
          std::is_same_v<std::remove_cv_t<std::remove_extent_t<std::remove_cvref_t<R>>>,
                         char>)&&sizeof(std::ranges::range_value_t<R>) == 1 &&
    std::is_trivially_copyable_v<std::ranges::range_value_t<R>>;

class Quorix768 {
public:
    static constexpr std::size_t digest_size = QUORIX768_DIGEST_BYTES;
    static constexpr std::size_t block_size = QUORIX768_BLOCK_BYTES;
    using Digest = std::array<std::uint8_t, digest_size>;

    // An empty message on the default implementation.
    Quorix768() noexcept { quorix768_init(&state_); }

    // An empty message on the implementation `name` ("ref", "aesni", ...).
    explicit Quorix768(const char *name) {
        if (quorix768_init_named(&state_, name) != 0)
            throw std::invalid_argument(std::string("quorix768: implementation not available: ") +
                                        (name != nullptr ? name : "(null)"));
    }

    Quorix768 &update(std::span<const std::byte> data) {
        check(quorix768_update(&state_, data.data(), data.size()));
        return *this;
    }
    Quorix768 &update(std::string_view text) { return update(std::as_bytes(std::span(text))); }
    template <ByteContainer R>
    Quorix768 &update(const R &bytes) {
        return update(std::as_bytes(std::span(std::ranges::data(bytes), std::ranges::size(bytes))));
    }

    // The first `bits` bits of `data`, most significant bit first; only the
    // last update of a message may end inside a byte.
    Quorix768 &update_bits(std::span<const std::byte> data, std::uint64_t bits) {
        if (bits / 8 + (bits % 8 != 0) > data.size())
            throw std::out_of_range("quorix768: update_bits needs more bytes than it was given");
        check(quorix768_update_bits(&state_, data.data(), bits));
        return *this;
    }

    // The digest of everything so far; the hash can go on afterwards.
    Digest digest() const noexcept {
        Digest d;
        quorix768_final(&state_, d.data());
        return d;
    }

    std::string hexdigest() const {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string out;
        out.reserve(2 * digest_size);
        for (std::uint8_t b : digest()) {
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        return out;
    }

    static Digest hash(std::span<const std::byte> data) {
        Digest d;
        if (CryptHash_768(reinterpret_cast<const unsigned char *>(data.data()),
                          static_cast<std::uint64_t>(data.size()) * 8, d.data()) != 0)
            throw std::length_error("quorix768: message too long");
        return d;
    }
    static Digest hash(std::string_view text) { return hash(std::as_bytes(std::span(text))); }
    template <ByteContainer R>
    static Digest hash(const R &bytes) {
        return hash(std::as_bytes(std::span(std::ranges::data(bytes), std::ranges::size(bytes))));
    }

    // The implementation that default-constructed objects and hash() use.
    static const char *implementation() noexcept { return quorix768_implementation(); }

private:
    void check(int status) const {
        if (status == 0) return;
        // The C API has one failure status for both misuses; the state tells
        // them apart (its fields are private to the library and this class).
        if (state_.private_bits % 8 != 0)
            throw std::logic_error("quorix768: update after a partial byte");
        throw std::length_error("quorix768: message longer than 2^64 - 1 bits");
    }

    quorix768_state state_;
};

}  // namespace quorix
