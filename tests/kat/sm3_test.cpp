// SM3 over bit strings: the standard's examples, agreement with OpenSSL's
// SM3 on whole bytes, and the padding of messages that end inside a byte.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "test/kat_generator/kat_test_hooks.hpp"
#include "tests/kat/kat_test_support.hpp"
#include "tests/kat/openssl_sm3.hpp"

namespace {

using quorix::kat_test::Digest32;
using quorix::kat_test::openssl_sm3;
using quorix::kat_test::pseudo_random_bytes;
using quorix::kat_test::to_hex;

Digest32 sm3(const std::vector<uint8_t> &message, uint64_t bits) {
    Digest32 d;
    quorix::kat_test::sm3(message.data(), bits, d.data());
    return d;
}

TEST(Sm3, StandardExamples) {
    const std::string abcd16 = [] {
        std::string s;
        for (int i = 0; i < 16; ++i) s += "abcd";
        return s;
    }();
    const struct {
        std::string text;
        const char *digest;
    } cases[] = {
        {"", "1ab21d8355cfa17f8e61194831e81a8f22bec8c728fefb747ed035eb5082aa2b"},
        {"abc", "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0"},
        // One whole block from the caller's buffer and a padding-only block.
        {abcd16, "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732"},
    };
    for (const auto &c : cases) {
        const std::vector<uint8_t> m(c.text.begin(), c.text.end());
        EXPECT_EQ(to_hex(sm3(m, 8 * m.size())), c.digest) << '"' << c.text << '"';
    }
}

// Every tail length of a block (0 to 63 bytes, the length field fitting or
// not), several whole blocks, and long runs of blocks.
TEST(Sm3, AgreesWithOpenSslOnWholeBytes) {
    const std::vector<uint8_t> data = pseudo_random_bytes((1u << 20) + 77, 0x5eed);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (std::size_t n : {511u, 512u, 513u, 4095u, 4096u, 65537u, (1u << 20) + 77})
        lengths.push_back(n);
    for (std::size_t n : lengths) {
        const std::vector<uint8_t> m(data.begin(), data.begin() + n);
        ASSERT_EQ(to_hex(sm3(m, 8 * n)), to_hex(openssl_sm3(m.data(), n))) << n << " bytes";
    }
}

// The standard's padding written out by hand for a message of `bits` bits:
// the bits, a single 1 bit, zeros up to 448 mod 512, the 64-bit length.
std::vector<uint8_t> padded_by_hand(const std::vector<uint8_t> &message, uint64_t bits) {
    std::vector<uint8_t> p(message.begin(), message.begin() + (bits + 7) / 8);
    if (bits % 8 != 0) p.back() &= static_cast<uint8_t>(0xFF << (8 - bits % 8));
    if (bits % 8 == 0) p.push_back(0);
    p[bits / 8] |= static_cast<uint8_t>(0x80 >> (bits % 8));
    while (p.size() % 64 != 56) p.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8) p.push_back(static_cast<uint8_t>(bits >> shift));
    return p;
}

// SM3 of a hand-padded message: the compression from the standard's initial
// value over its blocks, the chaining value written big-endian.
Digest32 compress_from_iv(const std::vector<uint8_t> &padded) {
    uint32_t chain[8] = {0x7380166F, 0x4914B2B9, 0x172442D7, 0xDA8A0600,
                         0xA96F30BC, 0x163138AA, 0xE38DEE4D, 0xB0FB0E4E};
    quorix::kat_test::sm3_compress(chain, padded.data(), padded.size() / 64);
    Digest32 d;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) d[4 * i + k] = static_cast<uint8_t>(chain[i] >> (24 - 8 * k));
    return d;
}

// A message that ends inside a byte: only the leading bits of its last byte
// count, and the digest is SM3 of that bit string.
TEST(Sm3, BitLengthsHashTheLeadingBitsOnly) {
    // The hand padding itself, checked on the standard's example.
    const std::vector<uint8_t> abc = {'a', 'b', 'c'};
    ASSERT_EQ(to_hex(compress_from_iv(padded_by_hand(abc, 24))),
              "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");

    const std::vector<uint8_t> data = pseudo_random_bytes(200, 0xb175);
    // One tail block (up to 447 bits after the whole blocks) or two (448 up).
    for (uint64_t bits : {1u, 7u, 9u, 13u, 439u, 441u, 447u, 449u, 455u, 505u, 511u, 513u, 1031u}) {
        std::vector<uint8_t> low_bits_clear(data.begin(), data.begin() + (bits + 7) / 8);
        std::vector<uint8_t> low_bits_set = low_bits_clear;
        const uint8_t low_mask = static_cast<uint8_t>(0xFF >> (bits % 8));
        low_bits_clear.back() &= static_cast<uint8_t>(~low_mask);
        low_bits_set.back() |= low_mask;
        const Digest32 digest = sm3(low_bits_clear, bits);
        EXPECT_EQ(to_hex(sm3(low_bits_set, bits)), to_hex(digest)) << bits << " bits";
        EXPECT_EQ(to_hex(digest), to_hex(compress_from_iv(padded_by_hand(low_bits_set, bits))))
            << bits << " bits";
    }
}

}  // namespace

namespace {

// The vector SM3 of every width this processor runs, lane by lane against
// the scalar compression: random blocks (every word differs between lanes,
// so a word taken from the wrong lane or position shows), extreme words, and
// the padded 440-bit messages that the generator hashes (against OpenSSL).
// The buffers are deliberately misaligned.
TEST(Sm3Lanes, EveryLaneAgreesWithTheScalarSm3) {
    int widths_run = 0;
    for (int lanes : {8, 16}) {
        SCOPED_TRACE(std::to_string(lanes) + " lanes");
        std::vector<uint8_t> blocks(64 * lanes + 1), digests(32 * lanes + 3);
        uint8_t *const in = blocks.data() + 1;
        uint8_t *const out = digests.data() + 3;
        for (int round = 0; round < 64; ++round) {
            std::vector<uint8_t> fill = pseudo_random_bytes(64 * lanes, 0x1a9e + round);
            if (round == 1) std::fill(fill.begin(), fill.end(), 0x00);
            if (round == 2) std::fill(fill.begin(), fill.end(), 0xFF);
            const bool padded_messages = round >= 3 && round < 8;
            if (padded_messages) {
                for (int j = 0; j < lanes; ++j) {
                    uint8_t *tail = fill.data() + 64 * j + 55;
                    const uint8_t padding[9] = {0x80, 0, 0, 0, 0, 0, 0, 0x01, 0xB8};
                    std::copy(padding, padding + 9, tail);
                }
            }
            std::copy(fill.begin(), fill.end(), in);
            if (!quorix::kat_test::sm3_one_block_lanes(lanes, in, out)) break;
            if (round == 0) ++widths_run;
            for (int j = 0; j < lanes; ++j) {
                const std::vector<uint8_t> block(in + 64 * j, in + 64 * (j + 1));
                const Digest32 expected = compress_from_iv(block);
                ASSERT_EQ(to_hex(std::vector<uint8_t>(out + 32 * j, out + 32 * (j + 1))),
                          to_hex(expected))
                    << "round " << round << ", lane " << j;
                if (padded_messages) {
                    ASSERT_EQ(to_hex(expected), to_hex(openssl_sm3(block.data(), 55)));
                }
            }
        }
    }
    if (widths_run == 0)
        GTEST_SKIP() << "this processor runs no vector SM3 (neither AVX2 nor AVX-512)";
}

}  // namespace
