// quorix768.hpp: a header-only C++ interface (C++17 and later) over the
// quorix768 C API.
//
//     #include <quorix/quorix768.hpp>
//     using namespace std::literals;
//     quorix::Quorix768 h;
//     h.update("ab"sv).update("c"sv);
//     std::string hex = h.hexdigest();            // the digest of "abc"
//     auto d = quorix::Quorix768::hash("abc"sv);  // the same, in one call
//     auto ds = quorix::Quorix768::hash_many(files);  // a vector of digests
//     auto mac = quorix::Quorix768Hmac::mac("key"sv, "message"sv);
//
// Bytes are passed as std::string_view, as any contiguous container of
// byte-sized elements with data() and size() (std::string,
// std::vector<std::uint8_t>, std::array<std::byte, N>, std::span in C++20,
// ...), as an array of unsigned char, std::uint8_t or std::byte, or as a
// pointer and a size.  An array of char is refused at compile time: a string
// literal and a char buffer have the same type, so the wrapper cannot know
// whether the last element (a literal's terminating zero) is part of the
// message, nor whether a buffer holds a zero-terminated string at all.  Say
// which: "abc"sv or std::string_view(buf) for text, std::string_view(buf,
// n), std::span(buf) or (buf, sizeof buf) for bytes.  A char pointer is read
// up to its zero byte, as std::string_view reads it.
//
// Misuse throws: std::logic_error for an update after a partial byte,
// std::length_error when the total length would pass 2^64 - 1 bits,
// std::invalid_argument for an unknown or unsupported implementation name, a
// null pointer with a non-zero size, or lists for update_many that do not
// match, std::out_of_range when update_bits is given fewer bytes than its bit
// count needs.  The C API underneath never throws.
//
// Every object wipes its state when it is destroyed (quorix768_wipe,
// quorix768_hmac_wipe), so nothing of the message or the key stays behind.
#pragma once

// Under an older standard the header is left out and the one error at its
// end says what it needs, instead of errors from inside it.
#if defined(__cplusplus) && (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) >= 201703L

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorix/quorix768.h"

namespace quorix {

namespace detail {

// Elements that a message can be made of: one byte each, copyable as bytes,
// and not bool.
template <class R>
using element_t =
    std::remove_cv_t<std::remove_pointer_t<decltype(std::data(std::declval<const R &>()))>>;

template <class R, class = void>
struct is_byte_range : std::false_type {};
template <class R>
struct is_byte_range<R, std::void_t<element_t<R>, decltype(std::size(std::declval<const R &>()))>>
    : std::bool_constant<sizeof(element_t<R>) == 1 && std::is_trivially_copyable_v<element_t<R>> &&
                         !std::is_same_v<element_t<R>, bool>> {};

template <class R>
using if_byte_range = std::enable_if_t<is_byte_range<R>::value, int>;

template <class T>
inline constexpr bool is_text_array_v =
    std::is_array_v<T> && (std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>
#if defined(__cpp_char8_t)
                           || std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char8_t>
#endif
                          );

struct Bytes {
    const void *data;
    std::size_t size;
};

// The bytes of a whole range (update, hash, keys): a char array is refused,
// since its length cannot say whether it ends in a terminating zero.
template <class R>
constexpr Bytes whole(const R &range) {
    static_assert(!is_text_array_v<R>,
                  "quorix768: a char array is ambiguous (is its terminating zero part of the "
                  "message?): pass std::string_view (\"abc\"sv) for text, or std::span / a "
                  "pointer and a size for bytes");
    return {std::data(range), std::size(range)};
}

// The bytes of one message of a list (hash_many, update_many): the forms
// update() takes, a char pointer being read up to its zero byte.
template <class M>
Bytes message(const M &m) {
    if constexpr (std::is_pointer_v<M>) {
        static_assert(std::is_convertible_v<M, std::string_view>,
                      "quorix768: a message pointer must be a char pointer; give other bytes "
                      "with their size (std::span, std::string_view)");
        if (m == nullptr) throw std::invalid_argument("quorix768: null message in a list");
        const std::string_view text(m);
        return {text.data(), text.size()};
    } else if constexpr (is_byte_range<M>::value) {
        return whole(m);
    } else {
        const std::string_view text(m);
        return {text.data(), text.size()};
    }
}

inline std::string to_hex(const std::uint8_t *bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

// For the C calls whose -1 cannot happen where they are called (no null
// pointer is passed): their results are marked as ones to check.
inline void cannot_fail(int) noexcept {}

inline void check_pointer(const void *data, std::size_t size) {
    if (data == nullptr && size != 0)
        throw std::invalid_argument("quorix768: null pointer with a non-zero size");
}

}  // namespace detail

class Quorix768 {
public:
    static constexpr std::size_t digest_size = QUORIX768_DIGEST_BYTES;
    static constexpr std::size_t block_size = QUORIX768_BLOCK_BYTES;
    using Digest = std::array<std::uint8_t, digest_size>;

    // An empty message on the default implementation.
    Quorix768() noexcept { quorix768_init(&state_); }
    Quorix768(const Quorix768 &) = default;
    Quorix768 &operator=(const Quorix768 &) = default;
    ~Quorix768() { quorix768_wipe(&state_); }

    // An empty message on the implementation `name` ("ref", "aesni", ...).
    explicit Quorix768(const char *name) {
        if (quorix768_init_named(&state_, name) != 0)
            throw std::invalid_argument(std::string("quorix768: implementation not available: ") +
                                        (name != nullptr ? name : "(null)"));
    }

    Quorix768 &update(const void *data, std::size_t size) {
        detail::check_pointer(data, size);
        check(quorix768_update(&state_, data, size));
        return *this;
    }
    Quorix768 &update(std::string_view text) { return update(text.data(), text.size()); }
    Quorix768 &update(std::nullptr_t) = delete;  // not a C string: give a size
    template <class R, detail::if_byte_range<R> = 0>
    Quorix768 &update(const R &bytes) {
        const detail::Bytes b = detail::whole(bytes);
        return update(b.data, b.size);
    }

    // The first `bits` bits of `bytes`, most significant bit first; only the
    // last update of a message may end inside a byte.  The bit count says
    // how much is read, so a char array is taken here as it is.
    template <class R, detail::if_byte_range<R> = 0>
    Quorix768 &update_bits(const R &bytes, std::uint64_t bits) {
        if (bits / 8 + (bits % 8 != 0) > std::size(bytes))
            throw std::out_of_range("quorix768: update_bits needs more bytes than it was given");
        check(quorix768_update_bits(&state_, std::data(bytes), bits));
        return *this;
    }

    // The length of the message so far, in bits.
    std::uint64_t bit_length() const noexcept { return quorix768_bit_length(&state_); }

    // The digest of everything so far; the hash can go on afterwards.
    Digest digest() const noexcept {
        Digest d;
        detail::cannot_fail(quorix768_final(&state_, d.data()));
        return d;
    }

    std::string hexdigest() const {
        const Digest d = digest();
        return detail::to_hex(d.data(), d.size());
    }

    static Digest hash(const void *data, std::size_t size) {
        detail::check_pointer(data, size);
        Digest d;
        if (quorix768_hash(data, size, d.data()) != 0)
            throw std::length_error("quorix768: message too long");
        return d;
    }
    static Digest hash(std::string_view text) { return hash(text.data(), text.size()); }
    static Digest hash(std::nullptr_t) = delete;
    template <class R, detail::if_byte_range<R> = 0>
    static Digest hash(const R &bytes) {
        const detail::Bytes b = detail::whole(bytes);
        return hash(b.data, b.size);
    }

    // The digests of many independent messages at once, in their order:
    // where the implementation has lanes (lanes() > 1) several messages run
    // through one chain of instructions, which is faster than hash() on each.
    // Each element takes the forms update() takes (a std::vector of
    // std::string or of byte vectors, an array of std::string_view, ...).
    template <class Messages>
    static std::vector<Digest> hash_many(const Messages &messages) {
        std::vector<const void *> data;
        std::vector<std::uint64_t> bits;
        for (const auto &m : messages) {
            const detail::Bytes b = detail::message(m);
            if (b.size > UINT64_MAX / 8) throw std::length_error("quorix768: message too long");
            data.push_back(b.data);
            bits.push_back(static_cast<std::uint64_t>(b.size) * 8);
        }
        // Written as the C API's rows, then copied: a vector of std::array
        // is not promised to be one array of rows.
        std::vector<unsigned char> rows(data.size() * digest_size);
        if (quorix768_hash_many(
                data.size(), data.data(), bits.data(),
                reinterpret_cast<unsigned char(*)[QUORIX768_DIGEST_BYTES]>(rows.data())) != 0)
            throw std::length_error("quorix768: message too long");
        std::vector<Digest> digests(data.size());
        for (std::size_t i = 0; i < digests.size(); ++i)
            std::copy_n(rows.data() + i * digest_size, digest_size, digests[i].data());
        return digests;
    }
    static std::vector<Digest> hash_many(std::initializer_list<std::string_view> messages) {
        return hash_many<std::initializer_list<std::string_view>>(messages);
    }

    // Appends chunks[i] to *states[i] for every i, with exactly the effect of
    // states[i]->update(chunks[i]) on each in turn, several states advancing
    // through one chain of instructions where they can.  All chunks must be
    // equally long, and no state listed twice (std::invalid_argument).  All
    // or nothing: when it throws, every state is as it was.
    template <class States, class Chunks>
    static void update_many(const States &states, const Chunks &chunks) {
        std::vector<quorix768_state *> cs;
        for (Quorix768 *h : states) {
            if (h == nullptr) throw std::invalid_argument("quorix768: null state in update_many");
            cs.push_back(&h->state_);
        }
        std::vector<const void *> data;
        std::size_t bytes = 0;
        for (const auto &c : chunks) {
            const detail::Bytes b = detail::message(c);
            if (!data.empty() && b.size != bytes)
                throw std::invalid_argument("quorix768: update_many needs chunks of one length");
            bytes = b.size;
            data.push_back(b.data);
        }
        if (cs.size() != data.size())
            throw std::invalid_argument("quorix768: update_many needs one chunk per state");
        if (quorix768_update_many(cs.size(), cs.data(), data.data(), bytes) == 0) return;
        // Refused, and nothing changed: tell the caller which rule it broke.
        std::sort(cs.begin(), cs.end());
        if (std::adjacent_find(cs.begin(), cs.end()) != cs.end())
            throw std::invalid_argument("quorix768: update_many lists a state twice");
        throw_refused(std::any_of(cs.begin(), cs.end(), after_partial_byte));
    }

    // How many messages the default implementation runs side by side in
    // hash_many and update_many; 1 when it has no lanes.
    static int lanes() noexcept { return quorix768_lanes(); }

    // The implementation that default-constructed objects and hash() use.
    static const char *implementation() noexcept { return quorix768_implementation(); }

private:
    // The C API has one failure status for a refused update; the length so
    // far tells a message that already ended inside a byte from one grown
    // too long.
    static bool after_partial_byte(const quorix768_state *s) noexcept {
        return quorix768_bit_length(s) % 8 != 0;
    }
    [[noreturn]] static void throw_refused(bool partial_byte) {
        if (partial_byte) throw std::logic_error("quorix768: update after a partial byte");
        throw std::length_error("quorix768: message longer than 2^64 - 1 bits");
    }
    void check(int status) const {
        if (status != 0) throw_refused(after_partial_byte(&state_));
    }

    quorix768_state state_;
};

// HMAC over Quorix_768 (RFC 2104, 64-byte block, 96-byte MAC; a key longer
// than the block is hashed and its 96-byte digest used as it is, see
// quorix/quorix768.h).  Keys and messages take the same forms as
// Quorix768::update.  The key material is wiped when the object is
// destroyed; copying it forks the MAC.
//
//     quorix::Quorix768Hmac m(key);
//     m.update(part1).update(part2);
//     auto tag = m.digest();           // the MAC of part1 || part2
class Quorix768Hmac {
public:
    static constexpr std::size_t digest_size = QUORIX768_DIGEST_BYTES;
    using Digest = Quorix768::Digest;

    Quorix768Hmac(const void *key, std::size_t size) {
        detail::check_pointer(key, size);
        if (quorix768_hmac_init(&state_, key, size) != 0)
            throw std::length_error("quorix768: HMAC key too long");
    }
    explicit Quorix768Hmac(std::string_view key) : Quorix768Hmac(key.data(), key.size()) {}
    explicit Quorix768Hmac(std::nullptr_t) = delete;
    template <class R, detail::if_byte_range<R> = 0>
    explicit Quorix768Hmac(const R &key) : Quorix768Hmac(detail::whole(key)) {}

    Quorix768Hmac(const Quorix768Hmac &) = default;
    Quorix768Hmac &operator=(const Quorix768Hmac &) = default;
    ~Quorix768Hmac() { quorix768_hmac_wipe(&state_); }

    Quorix768Hmac &update(const void *data, std::size_t size) {
        detail::check_pointer(data, size);
        if (quorix768_hmac_update(&state_, data, size) != 0)
            throw std::length_error("quorix768: message longer than HMAC allows");
        return *this;
    }
    Quorix768Hmac &update(std::string_view text) { return update(text.data(), text.size()); }
    Quorix768Hmac &update(std::nullptr_t) = delete;
    template <class R, detail::if_byte_range<R> = 0>
    Quorix768Hmac &update(const R &bytes) {
        const detail::Bytes b = detail::whole(bytes);
        return update(b.data, b.size);
    }

    // The MAC of everything so far; the MAC can go on afterwards.
    Digest digest() const noexcept {
        quorix768_hmac_state done = state_;  // final wipes this copy
        Digest d;
        detail::cannot_fail(quorix768_hmac_final(&done, d.data()));
        return d;
    }

    std::string hexdigest() const {
        const Digest d = digest();
        return detail::to_hex(d.data(), d.size());
    }

    // The MAC of `msg` under `key` in one call.
    template <class K, class M>
    static Digest mac(const K &key, const M &msg) {
        Quorix768Hmac m(key);
        m.update(msg);
        return m.digest();
    }

private:
    explicit Quorix768Hmac(detail::Bytes key) : Quorix768Hmac(key.data, key.size) {}

    quorix768_hmac_state state_;
};

}  // namespace quorix

#else
#error "quorix/quorix768.hpp needs C++17 or later (-std=c++17); C: quorix/quorix768.h"
#endif
