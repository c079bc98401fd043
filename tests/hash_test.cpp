// Behaviour of Quorix_768 that every implementation must show, run against
// each implementation linked into this binary, plus agreement between them.
#include <gtest/gtest.h>

#include <cstring>

#include "common/quorix_mode.hpp"
#include "tests/guard_page.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {
namespace {

constexpr std::size_t kDigest = 96;

class ImplementationTest : public ::testing::TestWithParam<const Implementation *> {
protected:
    void SetUp() override {
        if (!runs_here(*GetParam())) GTEST_SKIP() << unavailable_reason(*GetParam());
    }
    Bytes hash(const uint8_t *msg, uint64_t bits) {
        Bytes d(kDigest);
        EXPECT_EQ(GetParam()->crypt_hash_768(msg, bits, d.data()), 0) << "bits=" << bits;
        return d;
    }
    Bytes hash(const Bytes &msg, uint64_t bits) { return hash(msg.data(), bits); }
};

TEST_P(ImplementationTest, KnownAnswers) {
    for (const auto &ka : read_known_answers(data_path("quorix_768_kat.txt"))) {
        SCOPED_TRACE(ka.note);
        EXPECT_EQ(to_hex(hash(ka.message, ka.bits)), to_hex(ka.digest)) << "bits=" << ka.bits;
        // Set every bit beyond the message in the last byte: nothing changes.
        if (ka.bits % 8 != 0) {
            Bytes dirty = ka.message;
            dirty.back() |= static_cast<uint8_t>(0xFF >> (ka.bits % 8));
            EXPECT_EQ(to_hex(hash(dirty, ka.bits)), to_hex(ka.digest)) << "bits=" << ka.bits;
        }
    }
}

TEST_P(ImplementationTest, NullMessageIsZeroBits) {
    const Bytes zeros(4, 0);
    for (uint64_t bits : {0, 1, 8, 13, 31}) {
        EXPECT_EQ(to_hex(hash(nullptr, bits)), to_hex(hash(zeros, bits))) << "bits=" << bits;
    }
}

// Lengths whose byte count (bits + 7) / 8 would wrap: the working copy cannot
// be allocated, so the call fails and the digest is left alone.
TEST_P(ImplementationTest, LengthsNearTwoToThe64Fail) {
    for (uint64_t bits = UINT64_MAX - 7; bits != 0; ++bits) {
        Bytes d(kDigest, 0xA5);
        EXPECT_EQ(GetParam()->crypt_hash_768(nullptr, bits, d.data()), -1) << bits;
        EXPECT_EQ(d, Bytes(kDigest, 0xA5));
    }
}

// Bits past the message never matter; every message bit does, around word
// and block boundaries.
TEST_P(ImplementationTest, EveryMessageBitCountsAndNoOtherDoes) {
    for (uint64_t bits : {1, 7, 9, 15, 127, 129, 383, 505, 511, 513, 1023, 1025, 4095}) {
        SCOPED_TRACE(bits);
        const std::size_t len = bits / 8 + (bits % 8 != 0);
        Bytes msg = random_bytes(len, bits);
        const unsigned used = bits % 8 == 0 ? 8 : bits % 8;
        msg.back() &= static_cast<uint8_t>(0xFF << (8 - used));
        const Bytes base = hash(msg, bits);
        for (unsigned bit = 0; bit < 8; ++bit) {  // bit 7 is the first bit of the byte
            Bytes m = msg;
            m.back() ^= static_cast<uint8_t>(1u << bit);
            const bool in_message = bit >= 8 - used;
            EXPECT_EQ(hash(m, bits) != base, in_message) << "last byte, bit " << bit;
        }
        for (std::size_t pos : {std::size_t{0}, len / 2}) {
            if (pos == len - 1) continue;
            Bytes m = msg;
            m[pos] ^= 0x01;
            EXPECT_NE(hash(m, bits), base) << "byte " << pos;
        }
    }
}

// A message that ends right before an inaccessible page: the hash must not
// read past its last byte.  Quorix_768 gets a prepared buffer of exactly
// L + 1 bytes placed the same way, since it may read byte L but no further.
TEST_P(ImplementationTest, ReadsNothingPastTheMessage) {
    GuardedArea area(4 * GuardedArea::page_size());
    ASSERT_TRUE(area.ok());
    const std::size_t span = area.size();
    uint8_t *end = area.end();

    const Bytes data = random_bytes(span, 7);
    for (uint64_t bits : {0, 1, 8, 127, 128, 129, 504, 511, 512, 513, 1023, 1024, 8191, 16384}) {
        SCOPED_TRACE(bits);
        const std::size_t len = message_bytes(bits);
        std::memcpy(end - len, data.data(), len);
        const Bytes expected = hash(data, bits);
        EXPECT_EQ(hash(end - len, bits), expected);

        if (GetParam()->quorix_768 != nullptr) {
            uint8_t *prepared = end - (len + 1);
            std::memcpy(prepared, data.data(), len);
            prepared[len] = 0;
            write_padding_bit(prepared, bits);
            Bytes d(kDigest);
            state_4x4 st;
            GetParam()->quorix_768(prepared, bits, d.data(), &st);
            EXPECT_EQ(d, expected);
        }
    }
}

TEST_P(ImplementationTest, InputUntouchedAndRepeatable) {
    const Bytes msg = random_bytes(300, 11);
    for (uint64_t bits : {0, 100, 2399}) {
        Bytes copy = msg;
        const Bytes first = hash(copy, bits);
        EXPECT_EQ(copy, msg);
        EXPECT_EQ(hash(copy, bits), first);
    }
}

// Odd placements of the message and digest give the same digest, and the
// bytes around the digest are not written.
TEST_P(ImplementationTest, MisalignedBuffers) {
    const Bytes msg = random_bytes(200, 3);
    const uint64_t bits = 200 * 8 - 3;
    const Bytes expected = hash(msg, bits);
    for (std::size_t off = 0; off < 16; ++off) {
        Bytes in(off + msg.size());
        std::memcpy(in.data() + off, msg.data(), msg.size());
        Bytes out(16 + kDigest + 16, 0x5A);
        ASSERT_EQ(GetParam()->crypt_hash_768(in.data() + off, bits, out.data() + off), 0);
        EXPECT_EQ(Bytes(out.begin() + off, out.begin() + off + kDigest), expected) << off;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (i < off || i >= off + kDigest) {
                ASSERT_EQ(out[i], 0x5A) << "offset " << off;
            }
        }
    }
}

// Quorix_768 ignores what the state held and leaves the final state behind:
// the digest is its cells 0, 3, 6, 9, 13 and 15.
TEST_P(ImplementationTest, CoreOverwritesStateAndKeepsFinalState) {
    if (GetParam()->quorix_768 == nullptr) GTEST_SKIP() << "no separate core function";
    Bytes prepared(64 + 256, 0);
    prepared[0] = 0x80;  // the empty message
    state_4x4 zero{}, dirty;
    std::memset(&dirty, 0xC3, sizeof dirty);
    Bytes d1(kDigest), d2(kDigest);
    GetParam()->quorix_768(prepared.data(), 0, d1.data(), &zero);
    GetParam()->quorix_768(prepared.data(), 0, d2.data(), &dirty);
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(std::memcmp(&zero, &dirty, sizeof zero), 0);
    const int cells[] = {0, 3, 6, 9, 13, 15};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(to_hex(d1.data() + 16 * k, 16), to_hex(zero.cell[cells[k]])) << cells[k];
}

INSTANTIATE_TEST_SUITE_P(All, ImplementationTest, ::testing::ValuesIn(implementations()),
                         [](const auto &info) { return std::string(info.param->name); });

// Every implementation gives the reference digest for every bit length up to
// a few blocks and for some long messages.
TEST(Differential, ImplementationsAgreeWithReference) {
    const Bytes msg = random_bytes(70001, 42);
    std::vector<uint64_t> lengths;
    for (uint64_t bits = 0; bits <= 1600; ++bits) lengths.push_back(bits);
    for (uint64_t bits : {4095, 4096, 4097, 65536 * 8, 70001 * 8 - 5}) lengths.push_back(bits);
    for (const Implementation *entry : implementations()) {
        const Implementation &impl = *entry;
        if (&impl == &reference()) continue;
        if (!runs_here(impl)) {
            std::printf("skipping %s: %s\n", impl.name, unavailable_reason(impl).c_str());
            continue;
        }
        for (uint64_t bits : lengths) {
            uint8_t want[kDigest], got[kDigest];
            ASSERT_EQ(reference().crypt_hash_768(msg.data(), bits, want), 0);
            ASSERT_EQ(impl.crypt_hash_768(msg.data(), bits, got), 0);
            ASSERT_EQ(to_hex(got, kDigest), to_hex(want, kDigest)) << impl.name << " bits=" << bits;
        }
    }
}

}  // namespace
}  // namespace quorix::test
