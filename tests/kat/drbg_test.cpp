// The SM3 Hash_DRBG: known instantiation and outputs, request sizes, and the
// carries of its big-endian arithmetic on crafted states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test/kat_generator/drng.hpp"
#include "test/kat_generator/kat_test_hooks.hpp"
#include "tests/kat/kat_test_support.hpp"
#include "tests/kat/openssl_sm3.hpp"

namespace {

using quorix::kat_test::Digest32;
using quorix::kat_test::from_hex;
using quorix::kat_test::openssl_sm3;
using quorix::kat_test::to_hex;

std::string hex55(const uint8_t (&x)[55]) { return to_hex(std::vector<uint8_t>(x, x + 55), true); }
std::string upper(const char *spaced) { return to_hex(from_hex(spaced), true); }

SM3_DRNG_State instantiate(const std::string &seed) {
    SM3_DRNG_State s;
    EXPECT_EQ(init_random_number(&s, reinterpret_cast<const uint8_t *>(seed.data()), seed.size()),
              0);
    return s;
}

std::string seed_2_12() {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "KAT_2_12";
    return s;
}

std::vector<uint8_t> generate(SM3_DRNG_State &s, uint64_t bits) {
    std::vector<uint8_t> out((bits + 7) / 8);
    EXPECT_EQ(get_random_number(&s, out.data(), bits), 0);
    return out;
}

TEST(Drbg, InstantiatesFromTheSuiteSeed) {
    const SM3_DRNG_State s = instantiate(seed_2_12());
    EXPECT_EQ(hex55(s.V), upper("FF9A9D04 90C986B1 702A1661 BA7E72EC 240C77A8 02416E98 E53CE4EE "
                                "42ABAF5F B6DA7484 EE7C5870 CDA6242A 338D9055 5BDC6263 FAE274"));
    EXPECT_EQ(hex55(s.C), upper("283FC5F3 9ADCD7C2 C7E18D7F 1F7B42CE E6700FBA 7D791C9E ED7698DD "
                                "D979BF07 C21A9718 41F32108 E105F1CE 5B3ABB97 9DFE6D35 CED27A"));
    EXPECT_EQ(hex55(s.reseed_counter), std::string(108, '0') + "01");
}

// A seed shorter than seedlen: only its own bytes are hashed, V and C are the
// Hash_df of the standard (computed here with OpenSSL's SM3).
TEST(Drbg, InstantiatesFromAShortSeedAsHashDf) {
    auto hash_df = [](const std::vector<uint8_t> &input) {
        std::vector<uint8_t> out;
        for (uint8_t counter = 1; counter <= 2; ++counter) {
            std::vector<uint8_t> t = {counter, 0x00, 0x00, 0x01, 0xB8};
            t.insert(t.end(), input.begin(), input.end());
            const Digest32 h = openssl_sm3(t.data(), t.size());
            out.insert(out.end(), h.begin(), h.end());
        }
        out.resize(55);
        return out;
    };
    const SM3_DRNG_State s = instantiate("abc");
    const std::vector<uint8_t> v = hash_df({'a', 'b', 'c'});
    std::vector<uint8_t> zero_v = {0x00};
    zero_v.insert(zero_v.end(), v.begin(), v.end());
    EXPECT_EQ(hex55(s.V), to_hex(v, true));
    EXPECT_EQ(hex55(s.C), to_hex(hash_df(zero_v), true));
}

TEST(Drbg, KnownOutputs) {
    SM3_DRNG_State s = instantiate(seed_2_12());
    EXPECT_EQ(to_hex(generate(s, 256), true),
              upper("D51F0EA2 F230B5F7 2C0F13DC 1E9C902B 06D2F531 C85E8833 240A3889 97441C5C"));

    // The first requests of the 2^12 suite, 0 to 9 bits from one state: the
    // 0-bit request writes nothing but advances the generator.
    s = instantiate(seed_2_12());
    const char *expected[] = {"", "80", "40", "A0", "90", "C0", "A8", "50", "3D", "0E00"};
    for (uint64_t bits = 0; bits <= 9; ++bits)
        EXPECT_EQ(to_hex(generate(s, bits), true), expected[bits]) << bits << " bits";
    EXPECT_EQ(s.reseed_counter[54], 11);
}

// Exactly ceil(n / 8) bytes are written, the bits beyond the request are
// cleared, and a request past one block continues with the next block.
TEST(Drbg, WritesExactlyTheRequestedBytes) {
    const SM3_DRNG_State fresh = instantiate(seed_2_12());
    // The second output block is SM3 of V + 1.
    std::vector<uint8_t> v_plus_1(fresh.V, fresh.V + 55);
    v_plus_1[54] += 1;  // V ends in 74: no carry
    const Digest32 w1 = openssl_sm3(v_plus_1.data(), 55);
    const std::string w0 = "D51F0EA2F230B5F72C0F13DC1E9C902B06D2F531C85E8833240A388997441C5C";
    const struct {
        uint64_t bits;
        std::string expected;
    } cases[] = {
        {9, "D500"},
        {253, w0.substr(0, 62) + "58"},  // last byte 5C, three bits cleared
        {257, w0 + to_hex(std::vector<uint8_t>{static_cast<uint8_t>(w1[0] & 0x80)}, true)},
        {512, w0 + to_hex(w1, true)},
    };
    for (const auto &c : cases) {
        SM3_DRNG_State s = fresh;
        std::vector<uint8_t> out(c.bits / 8 + 3, 0xA5);
        get_random_number(&s, out.data(), c.bits);
        const std::size_t written = (c.bits + 7) / 8;
        EXPECT_EQ(to_hex(std::vector<uint8_t>(out.begin(), out.begin() + written), true),
                  c.expected)
            << c.bits << " bits";
        for (std::size_t i = written; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xA5) << c.bits << " bits: byte " << i << " overwritten";
    }
}

// Crafted states whose integers end in FF bytes: the data copy, V and the
// counter must carry across bytes, and carries out of byte 0 are lost.
TEST(Drbg, BigEndianArithmeticCarries) {
    auto set = [](uint8_t(&x)[55], uint8_t fill, std::initializer_list<uint8_t> tail) {
        std::memset(x, fill, 55);
        std::size_t i = 55 - tail.size();
        for (uint8_t b : tail) x[i++] = b;
    };
    auto update_hash = [](const SM3_DRNG_State &s) {
        std::vector<uint8_t> in = {0x03};
        in.insert(in.end(), s.V, s.V + 55);
        return openssl_sm3(in.data(), in.size());
    };

    {  // V = 2^440 - 1: the data copy wraps to zero; V + 1 + H wraps to H.
        SM3_DRNG_State s;
        set(s.V, 0xFF, {});
        set(s.C, 0x00, {});
        set(s.reseed_counter, 0x00, {0x01});
        const Digest32 h = update_hash(s);
        const std::vector<uint8_t> ones(55, 0xFF), zeros(55, 0x00);
        EXPECT_EQ(to_hex(generate(s, 512)),
                  to_hex(openssl_sm3(ones.data(), 55)) + to_hex(openssl_sm3(zeros.data(), 55)));
        EXPECT_EQ(hex55(s.V), std::string(46, '0') + to_hex(h, true));
        EXPECT_EQ(hex55(s.reseed_counter), std::string(108, '0') + "02");
    }
    {  // V = C = counter = 2^440 - 1: a carry of 3 out of every byte, so the
       // new V is H - 3; the counter wraps to zero.
        SM3_DRNG_State s;
        set(s.V, 0xFF, {});
        set(s.C, 0xFF, {});
        set(s.reseed_counter, 0xFF, {});
        Digest32 h_minus_3 = update_hash(s);
        unsigned borrow = 3;
        for (int i = 31; i >= 0 && borrow != 0; --i) {
            const int d = h_minus_3[i] - static_cast<int>(borrow);
            h_minus_3[i] = static_cast<uint8_t>(d);
            borrow = d < 0 ? 1 : 0;
        }
        generate(s, 0);
        EXPECT_EQ(hex55(s.V), std::string(46, '0') + to_hex(h_minus_3, true));
        EXPECT_EQ(hex55(s.reseed_counter), std::string(110, '0'));
    }
    {  // Values ending in FF FF: the next byte goes up by one.
        SM3_DRNG_State s;
        set(s.V, 0x00, {0x12, 0xFF, 0xFF});
        set(s.C, 0x00, {});
        set(s.reseed_counter, 0x00, {0x34, 0xFF, 0xFF});
        std::vector<uint8_t> next_data(55, 0x00);
        next_data[52] = 0x13;
        EXPECT_EQ(to_hex(generate(s, 512)).substr(64), to_hex(openssl_sm3(next_data.data(), 55)));
        EXPECT_EQ(hex55(s.reseed_counter), std::string(104, '0') + "350000");
    }
}

// The generator hashes its output blocks several at once where the processor
// has vector units.  Whatever the width, the output and the next state are
// the same: long requests whose lengths end inside a batch of lanes, from
// states whose value ends in FF bytes so that the counter carries across
// bytes inside and between batches.
class DrbgLanes : public ::testing::Test {
protected:
    void TearDown() override { quorix::kat_test::use_sm3_lanes(saved_); }
    const int saved_ = quorix::kat_test::sm3_lanes();
};

TEST_F(DrbgLanes, OutputDoesNotDependOnTheLanes) {
    std::vector<int> widths = {1};
    for (int lanes : {8, 16})
        if (quorix::kat_test::use_sm3_lanes(lanes)) widths.push_back(lanes);
    if (widths.size() == 1)
        GTEST_SKIP() << "this processor runs no vector SM3 (neither AVX2 nor AVX-512)";

    SM3_DRNG_State carrying = instantiate(seed_2_12());
    std::memset(carrying.V + 50, 0xFF, 5);  // 2^40 - 1 in the low bytes
    carrying.V[54] = 0xF3;                  // the carry lands inside a batch
    const SM3_DRNG_State states[] = {instantiate(seed_2_12()), carrying};
    const uint64_t requests[] = {0,
                                 1,
                                 255,
                                 256 * 7 + 9,
                                 256 * 8,
                                 256 * 16,
                                 256 * 16 + 1,
                                 256 * 31 - 3,
                                 (uint64_t{1} << 20) + 13};
    for (std::size_t s = 0; s < std::size(states); ++s) {
        for (uint64_t bits : requests) {
            std::string reference_output, reference_v;
            for (int lanes : widths) {
                SCOPED_TRACE("state " + std::to_string(s) + ", " + std::to_string(bits) +
                             " bits, " + std::to_string(lanes) + " lanes");
                ASSERT_TRUE(quorix::kat_test::use_sm3_lanes(lanes));
                SM3_DRNG_State state = states[s];
                const std::string output = to_hex(generate(state, bits));
                const std::string v = hex55(state.V);
                if (lanes == 1) {
                    reference_output = output;
                    reference_v = v;
                } else {
                    ASSERT_EQ(output, reference_output);
                    ASSERT_EQ(v, reference_v);
                }
            }
        }
    }
}

}  // namespace

namespace {

// A request made in parts, in any order, equals the request made at once,
// state after it included; the crafted state carries out of its low bytes
// between the parts (V + k for a part's first block).
TEST(Drbg, RequestInPartsInAnyOrderEqualsTheWholeRequest) {
    SM3_DRNG_State carrying = instantiate(seed_2_12());
    std::memset(carrying.V + 50, 0xFF, 5);
    carrying.V[54] = 0xF3;
    const SM3_DRNG_State starts[] = {instantiate(seed_2_12()), carrying};
    struct Case {
        uint64_t bits, part_bytes;
    };
    const Case cases[] = {{8 * 4096, 1024}, {8 * 4096 + 5, 32 * 7}, {8 * 100, 32}, {3, 32}};
    for (std::size_t s = 0; s < std::size(starts); ++s) {
        for (const Case &c : cases) {
            SCOPED_TRACE("state " + std::to_string(s) + ", " + std::to_string(c.bits) + " bits");
            SM3_DRNG_State whole = starts[s];
            const std::vector<uint8_t> expected = generate(whole, c.bits);

            SM3_DRNG_State parted = starts[s];
            std::vector<uint8_t> out(expected.size(), 0xA5);
            const uint64_t bytes = out.size();
            // Last part first, then the others backwards.
            for (uint64_t end = bytes; end > 0;) {
                const uint64_t offset = (end - 1) / c.part_bytes * c.part_bytes;
                quorix::kat::get_random_part(&parted, offset, out.data() + offset, end - offset);
                end = offset;
            }
            EXPECT_EQ(std::memcmp(&parted, &starts[s], sizeof parted), 0)
                << "a part moved the state";
            quorix::kat::end_random_request(&parted, out.data(), c.bits);
            EXPECT_EQ(to_hex(out), to_hex(expected));
            EXPECT_EQ(hex55(parted.V), hex55(whole.V));
            EXPECT_EQ(hex55(parted.reseed_counter), hex55(whole.reseed_counter));
        }
    }
}

}  // namespace
