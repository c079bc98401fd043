// The C++ interface (quorix/quorix768.hpp) as a C++17 user sees it: this
// file is compiled as C++17 and uses only the installed headers.  Every way
// of passing bytes gives the digest of those bytes, misuse throws the
// documented exceptions, the many-message calls equal one message at a time,
// and the HMAC class agrees with the C function.
// That char arrays do not compile is shown by cpp_char_array_check.sh.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#if __has_include(<span>)
#include <span>
#endif

#include "quorix/quorix768.hpp"

namespace {

using namespace std::literals;
using quorix::Quorix768;
using quorix::Quorix768Hmac;

// The C one-shot, the reference for everything the wrapper computes.
Quorix768::Digest c_digest(const void *data, uint64_t bits) {
    Quorix768::Digest d{};
    EXPECT_EQ(CryptHash_768(static_cast<const unsigned char *>(data), bits, d.data()), 0);
    return d;
}
Quorix768::Digest c_digest(std::string_view text) { return c_digest(text.data(), 8 * text.size()); }

TEST(CppInterface, EveryByteFormGivesTheDigestOfItsBytes) {
    const std::string text = "The quick brown fox";
    const auto expected = c_digest(text);
    const std::vector<std::uint8_t> u8(text.begin(), text.end());
    const std::vector<char> chars(text.begin(), text.end());
    std::array<std::byte, 19> bytes{};
    unsigned char raw[19];
    ASSERT_EQ(text.size(), sizeof raw);
    for (std::size_t i = 0; i < sizeof raw; ++i) {
        bytes[i] = static_cast<std::byte>(text[i]);
        raw[i] = static_cast<unsigned char>(text[i]);
    }
    const char *c_string = text.c_str();  // a char pointer is read as a C string

    EXPECT_EQ(Quorix768::hash(text), expected);
    EXPECT_EQ(Quorix768::hash(std::string_view(text)), expected);
    EXPECT_EQ(Quorix768::hash(u8), expected);
    EXPECT_EQ(Quorix768::hash(chars), expected);
    EXPECT_EQ(Quorix768::hash(bytes), expected);
    EXPECT_EQ(Quorix768::hash(raw), expected);
    EXPECT_EQ(Quorix768::hash(c_string), expected);
    EXPECT_EQ(Quorix768::hash(text.data(), text.size()), expected);
#if defined(__cpp_lib_span)
    EXPECT_EQ(Quorix768::hash(std::span(raw)), expected);
#endif

    Quorix768 h;
    h.update(text.substr(0, 4)).update(std::vector<char>(text.begin() + 4, text.begin() + 9));
    h.update(raw + 9, 4).update(std::array<std::uint8_t, 2>{'w', 'n'}).update(" fox"sv);
    EXPECT_EQ(h.digest(), expected);
    EXPECT_EQ(h.bit_length(), 8 * text.size());
    EXPECT_EQ(Quorix768::hash("abc"sv), Quorix768::hash(std::string("abc")));
    EXPECT_EQ(Quorix768::hash("abc"sv), c_digest("abc"sv));
}

TEST(CppInterface, DigestHexAndNamedImplementation) {
    Quorix768 h("ref");
    h.update("abc"sv);
    EXPECT_EQ(h.hexdigest(),
              "5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604"
              "b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f"
              "76964d30e9e25d84897e5892a2");
    h.update("d"sv);  // digest() did not end the message
    EXPECT_EQ(h.digest(), c_digest("abcd"sv));
    EXPECT_NE(Quorix768::implementation(), nullptr);
}

TEST(CppInterface, MisuseThrowsTheDocumentedExceptions) {
    Quorix768 bits("ref");
    const std::byte partial[] = {std::byte{0xA0}};
    bits.update_bits(partial, 3);
    const unsigned char a0 = 0xA0;
    EXPECT_EQ(bits.digest(), c_digest(&a0, 3));
    EXPECT_THROW(bits.update("x"sv), std::logic_error);
    EXPECT_THROW(bits.update_bits(partial, 1), std::logic_error);
    EXPECT_NO_THROW(bits.update(""sv));
    EXPECT_EQ(bits.digest(), c_digest(&a0, 3));
    EXPECT_THROW(bits.update_bits(partial, 9), std::out_of_range);
    EXPECT_THROW(Quorix768("nonsense"), std::invalid_argument);

    // Too long (no test can feed 2^64 bits: the size alone is refused).  A
    // size_t of bytes passes 2^64 bits only where size_t has 64 bits; on
    // 32-bit the longest message is set up by hand (a field private to the
    // library, not to its tests) so that one byte more is too long.
    Quorix768 h;
    if constexpr (SIZE_MAX > UINT64_MAX / 8) {
        EXPECT_THROW(h.update("x", SIZE_MAX), std::length_error);
        EXPECT_THROW(Quorix768::hash("x", SIZE_MAX), std::length_error);
    }
    Quorix768 full;
    reinterpret_cast<quorix768_state *>(&full)->private_bits = UINT64_MAX - 7;
    EXPECT_THROW(full.update("x", 1), std::length_error);
    EXPECT_EQ(full.bit_length(), UINT64_MAX - 7);
    EXPECT_THROW(h.update(nullptr, 1), std::invalid_argument);
    EXPECT_THROW(Quorix768::hash(nullptr, 1), std::invalid_argument);
    EXPECT_NO_THROW(h.update(nullptr, 0));
    EXPECT_EQ(h.digest(), c_digest(""sv));
}

// hash_many over the containers a user has at hand, against hash() one by
// one: enough messages for several runs of the widest lanes, of lengths
// around the block and of none.
TEST(CppInterface, HashManyEqualsHashForEveryKindOfList) {
    std::vector<std::string> texts;
    for (std::size_t n : {0, 1, 3, 63, 64, 65, 127, 128, 200, 1000, 5, 64, 0, 129})
        texts.push_back(std::string(n, static_cast<char>('a' + n % 26)));
    std::vector<Quorix768::Digest> expected;
    for (const std::string &t : texts) expected.push_back(Quorix768::hash(std::string_view(t)));

    EXPECT_EQ(Quorix768::hash_many(texts), expected);
    std::vector<std::vector<std::uint8_t>> byte_vectors;
    std::vector<std::string_view> views;
    std::vector<const char *> c_strings;
    for (const std::string &t : texts) {
        byte_vectors.emplace_back(t.begin(), t.end());
        views.push_back(t);
        c_strings.push_back(t.c_str());
    }
    EXPECT_EQ(Quorix768::hash_many(byte_vectors), expected);
    EXPECT_EQ(Quorix768::hash_many(views), expected);
    EXPECT_EQ(Quorix768::hash_many(c_strings), expected);
    EXPECT_EQ(Quorix768::hash_many({"abc"sv, ""sv}),
              (std::vector<Quorix768::Digest>{c_digest("abc"sv), c_digest(""sv)}));
    EXPECT_TRUE(Quorix768::hash_many(std::vector<std::string>{}).empty());
    EXPECT_GE(Quorix768::lanes(), 1);

    c_strings[2] = nullptr;
    EXPECT_THROW(Quorix768::hash_many(c_strings), std::invalid_argument);
}

// update_many against update() on each state, states on different
// implementations and at different points of a block; and its refusals,
// after which every state is as it was.
TEST(CppInterface, UpdateManyEqualsUpdateOnEachAndRefusesAllOrNothing) {
    std::vector<Quorix768> many{Quorix768(), Quorix768("ref"), Quorix768(), Quorix768()};
    many[0].update("x"sv);
    many[2].update(std::string(70, 'y'));
    std::vector<Quorix768> one_by_one = many;
    const std::vector<std::string> chunks{std::string(100, '1'), std::string(100, '2'),
                                          std::string(100, '3'), std::string(100, '4')};
    std::vector<Quorix768 *> states;
    for (Quorix768 &h : many) states.push_back(&h);
    Quorix768::update_many(states, chunks);
    for (std::size_t i = 0; i < many.size(); ++i) {
        one_by_one[i].update(chunks[i]);
        EXPECT_EQ(many[i].digest(), one_by_one[i].digest()) << i;
    }

    const auto digests = [&] {
        std::vector<Quorix768::Digest> d;
        for (const Quorix768 &h : many) d.push_back(h.digest());
        return d;
    };
    const std::vector<Quorix768::Digest> before = digests();
    const std::vector<std::string> uneven{"ab", "ab", "abc", "ab"};
    EXPECT_THROW(Quorix768::update_many(states, uneven), std::invalid_argument);
    EXPECT_THROW(Quorix768::update_many(states, std::vector<std::string>{"ab", "cd"}),
                 std::invalid_argument);
    std::vector<Quorix768 *> twice{states[0], states[1], states[0]};
    EXPECT_THROW(Quorix768::update_many(twice, std::vector<std::string>(3, "ab")),
                 std::invalid_argument);
    std::vector<Quorix768 *> with_null{states[0], nullptr};
    EXPECT_THROW(Quorix768::update_many(with_null, std::vector<std::string>(2, "ab")),
                 std::invalid_argument);
    EXPECT_EQ(digests(), before);

    const std::byte partial[] = {std::byte{0xA0}};
    many[3].update_bits(partial, 3);
    const std::vector<Quorix768::Digest> with_partial = digests();
    EXPECT_THROW(Quorix768::update_many(states, std::vector<std::string>(4, "ab")),
                 std::logic_error);
    EXPECT_EQ(digests(), with_partial);
}

Quorix768::Digest c_hmac(std::string_view key, std::string_view msg) {
    Quorix768::Digest mac{};
    EXPECT_EQ(quorix768_hmac(key.data(), key.size(), msg.data(), msg.size(), mac.data()), 0);
    return mac;
}

TEST(CppInterface, HmacAgreesWithTheCFunction) {
    const std::string long_key(200, 'k');
    for (std::string_view key : {""sv, "key"sv, std::string_view(long_key)}) {
        const auto expected = c_hmac(key, "The quick brown fox"sv);
        EXPECT_EQ(Quorix768Hmac::mac(key, "The quick brown fox"sv), expected);
        const std::vector<std::uint8_t> key_bytes(key.begin(), key.end());
        Quorix768Hmac m(key_bytes);
        m.update("The quick"sv);
        const Quorix768Hmac fork = m;  // a copy forks the MAC
        m.update(std::string(" brown fox"));
        EXPECT_EQ(m.digest(), expected);
        EXPECT_EQ(m.digest(), expected);  // digest() does not end it
        EXPECT_EQ(fork.digest(), c_hmac(key, "The quick"sv));
        EXPECT_EQ(m.hexdigest().size(), 192u);
    }
    EXPECT_THROW(Quorix768Hmac(nullptr, 1), std::invalid_argument);
    Quorix768Hmac m(nullptr, 0);
    EXPECT_THROW(m.update(nullptr, 1), std::invalid_argument);
    EXPECT_EQ(m.digest(), c_hmac(""sv, ""sv));
}

}  // namespace
