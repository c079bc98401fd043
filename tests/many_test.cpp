// Many messages at once: quorix768_hash_many and quorix768_update_many must
// give exactly what the one-message calls give, for every lane count up to
// the widest and messages of unequal lengths, and refuse all or nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "quorix/quorix768.h"
#include "quorix/quorix768.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {
namespace {

using Digest = std::array<uint8_t, 96>;

Digest one(const uint8_t *message, uint64_t bits) {
    Digest d{};
    EXPECT_EQ(CryptHash_768(message, bits, d.data()), 0);
    return d;
}

// Lengths in bits that reach every part of the schedule: the empty message,
// partial bytes, the block edges (63, 64 and 65 bytes: one or two last
// blocks), several whole blocks, and one long message among short ones.
const std::vector<uint64_t> kLengths = {
    0,          1,      7,       8,       9,           255,      8 * 63,       8 * 64,
    8 * 64 - 3, 8 * 65, 8 * 127, 8 * 128, 8 * 128 + 5, 8 * 1000, 8 * 4096 + 1, 8 * 70000};

struct Messages {
    Bytes data;                      // all messages, back to back
    std::vector<const void *> ptrs;  // message i
    std::vector<uint64_t> bits;      // its length
};

Messages make_messages(const std::vector<uint64_t> &lengths, uint64_t seed) {
    Messages m;
    std::size_t total = 0;
    for (uint64_t b : lengths) total += (b + 7) / 8;
    m.data = random_bytes(total + 1, seed);
    std::size_t at = 0;
    for (uint64_t b : lengths) {
        m.ptrs.push_back(m.data.data() + at);
        m.bits.push_back(b);
        at += (b + 7) / 8;
    }
    return m;
}

TEST(HashMany, EqualsOneMessageHashingForEveryCountAndMix) {
    // Every count from 1 to a little past two runs of lanes, each with the
    // lengths rotated so that long and short messages meet in every lane.
    const int widest = quorix768_lanes();
    for (std::size_t count = 1; count <= kLengths.size() + 2 * widest + 1; ++count) {
        std::vector<uint64_t> lengths;
        for (std::size_t i = 0; i < count; ++i)
            lengths.push_back(kLengths[(i * 5 + count) % kLengths.size()]);
        const Messages m = make_messages(lengths, count);
        std::vector<Digest> got(count);
        ASSERT_EQ(quorix768_hash_many(count, m.ptrs.data(), m.bits.data(),
                                      reinterpret_cast<unsigned char(*)[96]>(got.data())),
                  0);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(got[i], one(static_cast<const uint8_t *>(m.ptrs[i]), m.bits[i]))
                << "count " << count << ", message " << i << " of " << m.bits[i] << " bits";
    }
}

// The messages side by side: four with vaes, one on every implementation
// without lanes of its own, never zero.
TEST(HashMany, LanesOfTheImplementationInUse) {
    EXPECT_EQ(quorix768_lanes(), std::string_view(quorix768_implementation()) == "vaes" ? 4 : 1);
}

TEST(HashMany, MoreMessagesThanOneRunHolds) {
    std::vector<uint64_t> lengths(150);
    for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = 8 * (i % 70) + i % 3;
    const Messages m = make_messages(lengths, 99);
    std::vector<Digest> got(lengths.size());
    ASSERT_EQ(quorix768_hash_many(lengths.size(), m.ptrs.data(), m.bits.data(),
                                  reinterpret_cast<unsigned char(*)[96]>(got.data())),
              0);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        ASSERT_EQ(got[i], one(static_cast<const uint8_t *>(m.ptrs[i]), m.bits[i])) << i;
}

TEST(HashMany, DigestMayOverwriteItsOwnMessage) {
    // Messages in 96-byte slots back to back, each digest over its own slot.
    const uint64_t lengths[] = {768, 700, 513, 0, 8, 767, 512, 768, 1};
    const std::size_t count = std::size(lengths);
    Bytes slots = random_bytes(96 * count, 5);
    std::vector<Digest> want;
    std::vector<const void *> ptrs;
    for (std::size_t i = 0; i < count; ++i) {
        want.push_back(one(slots.data() + 96 * i, lengths[i]));
        ptrs.push_back(slots.data() + 96 * i);
    }
    ASSERT_EQ(quorix768_hash_many(count, ptrs.data(), lengths,
                                  reinterpret_cast<unsigned char(*)[96]>(slots.data())),
              0);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::memcmp(slots.data() + 96 * i, want[i].data(), 96), 0) << i;
}

TEST(HashMany, RefusesAllOrNothing) {
    const Messages m = make_messages({24, 8 * 100, 0}, 3);
    std::vector<Digest> got(3);
    auto *digests = reinterpret_cast<unsigned char(*)[96]>(got.data());
    const Digest untouched{};
    struct Case {
        const char *what;
        std::vector<const void *> ptrs;
        std::vector<uint64_t> bits;
    };
    const Case cases[] = {
        {"a null message with bits", {m.ptrs[0], nullptr, m.ptrs[2]}, {24, 8, 0}},
        {"a length past 2^64 - 9 bits", {m.ptrs[0], m.ptrs[1], m.ptrs[2]}, {24, 8, UINT64_MAX}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quorix768_hash_many(3, c.ptrs.data(), c.bits.data(), digests), -1) << c.what;
        for (const Digest &d : got) EXPECT_EQ(d, untouched) << c.what;
    }
    EXPECT_EQ(quorix768_hash_many(3, nullptr, m.bits.data(), digests), -1);
    EXPECT_EQ(quorix768_hash_many(3, m.ptrs.data(), nullptr, digests), -1);
    EXPECT_EQ(quorix768_hash_many(3, m.ptrs.data(), m.bits.data(), nullptr), -1);
    // Nothing to do is a success, whatever the pointers.
    EXPECT_EQ(quorix768_hash_many(0, nullptr, nullptr, nullptr), 0);
    // A null message of zero bits is the empty message.
    const void *empty[1] = {nullptr};
    const uint64_t zero[1] = {0};
    ASSERT_EQ(quorix768_hash_many(1, empty, zero, digests), 0);
    EXPECT_EQ(got[0], one(nullptr, 0));
}

// States with different amounts of buffered data, on whatever
// implementations this processor runs, advanced together by the same byte
// count, against the same updates one by one.
TEST(UpdateMany, EqualsOneUpdateAfterAnother) {
    std::vector<const char *> names;
    for (const Implementation *impl : implementations())
        if (runs_here(*impl)) names.push_back(impl->name);
    const std::size_t prefixes[] = {0, 1, 63, 64, 65, 100, 128, 7};
    const std::size_t steps[] = {0, 1, 63, 64, 65, 200, 4096};
    const std::size_t count = std::size(prefixes) * 2;
    const Bytes r = random_bytes(8192, 11);
    for (std::size_t step : steps) {
        std::vector<quorix768_state> many(count), single(count);
        std::vector<quorix768_state *> states;
        std::vector<const void *> data;
        for (std::size_t i = 0; i < count; ++i) {
            // Half on the default implementation, half spread over the others.
            if (i % 2 == 0)
                quorix768_init(&many[i]);
            else
                ASSERT_EQ(quorix768_init_named(&many[i], names[(i / 2) % names.size()]), 0);
            ASSERT_EQ(quorix768_update(&many[i], r.data(), prefixes[i / 2]), 0);
            single[i] = many[i];
            states.push_back(&many[i]);
            data.push_back(r.data() + 100 + 37 * i);
        }
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(quorix768_update_many(count, states.data(), data.data(), step), 0);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(quorix768_update(&single[i], data[i], step), 0);
        }
        for (std::size_t i = 0; i < count; ++i) {
            Digest a, b;
            ASSERT_EQ(quorix768_final(&many[i], a.data()), 0);
            ASSERT_EQ(quorix768_final(&single[i], b.data()), 0);
            EXPECT_EQ(a, b) << "step " << step << ", state " << i;
        }
    }
}

TEST(UpdateMany, RefusesAllOrNothing) {
    const Bytes r = random_bytes(300, 2);
    quorix768_state a, b, partial;
    quorix768_init(&a);
    quorix768_init(&b);
    quorix768_init(&partial);
    ASSERT_EQ(quorix768_update(&a, r.data(), 10), 0);
    ASSERT_EQ(quorix768_update_bits(&partial, r.data(), 3), 0);
    const quorix768_state a0 = a, b0 = b;
    const void *data[3] = {r.data(), r.data() + 100, r.data() + 200};

    struct Case {
        const char *what;
        std::vector<quorix768_state *> states;
        std::vector<const void *> data;
    };
    const Case cases[] = {
        {"a null state", {&a, nullptr, &b}, {data[0], data[1], data[2]}},
        {"a state listed twice", {&a, &b, &a}, {data[0], data[1], data[2]}},
        {"a null buffer", {&a, &b, &partial}, {data[0], nullptr, data[2]}},
        {"a state that ended inside a byte", {&a, &b, &partial}, {data[0], data[1], data[2]}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quorix768_update_many(3, c.states.data(), c.data.data(), 70), -1) << c.what;
        EXPECT_EQ(std::memcmp(&a, &a0, sizeof a), 0) << c.what;
        EXPECT_EQ(std::memcmp(&b, &b0, sizeof b), 0) << c.what;
    }
    // Many states, the repeated one far from its first place: every state
    // is found as it was, and the same list without the repeat is taken.
    std::vector<quorix768_state> pool(300);
    std::vector<quorix768_state *> list;
    std::vector<const void *> chunks;
    for (quorix768_state &s : pool) {
        quorix768_init(&s);
        list.push_back(&s);
        chunks.push_back(r.data());
    }
    ASSERT_EQ(quorix768_update(&pool[7], r.data(), 30), 0);  // data in its buffer
    const std::vector<quorix768_state> pool0 = pool;
    list.push_back(&pool[7]);
    chunks.push_back(r.data());
    EXPECT_EQ(quorix768_update_many(list.size(), list.data(), chunks.data(), 70), -1);
    EXPECT_EQ(std::memcmp(pool.data(), pool0.data(), pool.size() * sizeof pool[0]), 0);
    list.pop_back();
    EXPECT_EQ(quorix768_update_many(list.size(), list.data(), chunks.data(), 70), 0);
    EXPECT_EQ(quorix768_update_many(list.size(), list.data(), chunks.data(), 70), 0);
    Bytes got(96), want(96);
    quorix768_state one = pool0[7];
    ASSERT_EQ(quorix768_update(&one, r.data(), 70), 0);
    ASSERT_EQ(quorix768_update(&one, r.data(), 70), 0);
    ASSERT_EQ(quorix768_final(&pool[7], got.data()), 0);
    ASSERT_EQ(quorix768_final(&one, want.data()), 0);
    EXPECT_EQ(got, want);

    quorix768_state *two[2] = {&a, &b};
    EXPECT_EQ(quorix768_update_many(2, nullptr, data, 5), -1);
    EXPECT_EQ(quorix768_update_many(2, two, nullptr, 5), -1);
    EXPECT_EQ(quorix768_update_many(0, nullptr, nullptr, 5), 0);
    // Zero bytes change nothing, even for a state that ended inside a byte.
    quorix768_state *with_partial[2] = {&a, &partial};
    EXPECT_EQ(quorix768_update_many(2, with_partial, data, 0), 0);
    EXPECT_EQ(std::memcmp(&a, &a0, sizeof a), 0);
}

}  // namespace
}  // namespace quorix::test
