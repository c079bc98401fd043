// HMAC over Quorix_768: the one-shot and the streaming form against the
// definition H((K ^ opad) || H((K ^ ipad) || m)) built here from the
// reference's copying one-shot, for keys around the block size and beyond
// it (hashed, then used at 96 bytes), the refusals, the wipe at final, forks
// by copy, and what the calls leave on the stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/quorix_impl.hpp"
#include "quorix/quorix768.h"
#include "tests/stack_scan.hpp"
#include "tests/test_support.hpp"

namespace quorix::test {
namespace {

Bytes reference_hash(const Bytes &msg) {
    Bytes d(96);
    EXPECT_EQ(reference().crypt_hash_768(msg.data(), 8 * msg.size(), d.data()), 0);
    return d;
}

// RFC 2104 as Python's hmac module reads it for a digest longer than the
// block: the key is hashed when it is longer than the block, and padded with
// zeros to the block only when it is shorter.  Its parts: the inner digest
// and the outer hash's message (the key XOR opad, then the inner digest).
struct HmacParts {
    Bytes inner_digest, outer_message;
};
HmacParts hmac_parts(const Bytes &key, const Bytes &msg) {
    Bytes k = key.size() > 64 ? reference_hash(key) : key;
    if (k.size() < 64) k.resize(64, 0);
    Bytes inner, outer;
    for (uint8_t b : k) {
        inner.push_back(static_cast<uint8_t>(b ^ 0x36));
        outer.push_back(static_cast<uint8_t>(b ^ 0x5c));
    }
    inner.insert(inner.end(), msg.begin(), msg.end());
    const Bytes inner_digest = reference_hash(inner);
    outer.insert(outer.end(), inner_digest.begin(), inner_digest.end());
    return {inner_digest, outer};
}

Bytes definition(const Bytes &key, const Bytes &msg) {
    return reference_hash(hmac_parts(key, msg).outer_message);
}

Bytes one_shot(const Bytes &key, const Bytes &msg) {
    Bytes mac(96);
    EXPECT_EQ(quorix768_hmac(key.data(), key.size(), msg.data(), msg.size(), mac.data()), 0);
    return mac;
}

Bytes in_pieces(const Bytes &key, const Bytes &msg, const std::vector<std::size_t> &sizes) {
    quorix768_hmac_state s;
    EXPECT_EQ(quorix768_hmac_init(&s, key.data(), key.size()), 0);
    for (std::size_t at = 0, k = 0; at < msg.size(); ++k) {
        const std::size_t n = std::min(sizes[k % sizes.size()], msg.size() - at);
        EXPECT_EQ(quorix768_hmac_update(&s, msg.data() + at, n), 0);
        at += n;
    }
    Bytes mac(96);
    EXPECT_EQ(quorix768_hmac_final(&s, mac.data()), 0);
    return mac;
}

TEST(Hmac, MatchesTheDefinitionForKeysAroundTheBlock) {
    for (std::size_t key_len : {0, 1, 63, 64, 65, 95, 96, 97, 200}) {
        const Bytes key = random_bytes(key_len, 100 + key_len);
        for (std::size_t msg_len : {0, 1, 31, 32, 63, 64, 65, 128, 1000}) {
            const Bytes msg = random_bytes(msg_len, 200 + msg_len);
            const std::string expected = to_hex(definition(key, msg));
            EXPECT_EQ(to_hex(one_shot(key, msg)), expected) << key_len << " " << msg_len;
            EXPECT_EQ(to_hex(in_pieces(key, msg, {1, 63, 2, 64, 65, 7})), expected)
                << key_len << " " << msg_len;
        }
    }
}

// The hashed long key is used at its 96 bytes, neither cut to the block nor
// taken as a key of its own (a 96-byte key is longer than the block and is
// hashed in turn), while a short key and the same key padded with zeros to
// the block are the same key, as in RFC 2104.
TEST(Hmac, KeyHandling) {
    const Bytes msg = random_bytes(50, 1);
    const Bytes long_key = random_bytes(100, 2);
    Bytes cut = reference_hash(long_key);
    EXPECT_NE(one_shot(long_key, msg), one_shot(cut, msg));
    cut.resize(64);
    EXPECT_NE(one_shot(long_key, msg), one_shot(cut, msg));
    const Bytes short_key = random_bytes(20, 3);
    Bytes padded = short_key;
    padded.resize(64, 0);
    EXPECT_EQ(one_shot(short_key, msg), one_shot(padded, msg));
    EXPECT_NE(one_shot(short_key, msg), one_shot(random_bytes(20, 4), msg));
}

TEST(Hmac, NullArgumentsWithALengthAreRefused) {
    const Bytes key = random_bytes(10, 5), msg = random_bytes(10, 6);
    Bytes mac(96, 0xA5);
    EXPECT_EQ(quorix768_hmac(nullptr, 1, msg.data(), msg.size(), mac.data()), -1);
    EXPECT_EQ(quorix768_hmac(key.data(), key.size(), nullptr, 1, mac.data()), -1);
    EXPECT_EQ(quorix768_hmac(key.data(), key.size(), msg.data(), msg.size(), nullptr), -1);
    EXPECT_EQ(mac, Bytes(96, 0xA5));
    // Null with length 0 is the empty key or message.
    ASSERT_EQ(quorix768_hmac(nullptr, 0, nullptr, 0, mac.data()), 0);
    EXPECT_EQ(mac, definition({}, {}));

    quorix768_hmac_state s;
    std::memset(&s, 0x5A, sizeof s);
    const quorix768_hmac_state garbage = s;
    EXPECT_EQ(quorix768_hmac_init(nullptr, key.data(), key.size()), -1);
    EXPECT_EQ(quorix768_hmac_init(&s, nullptr, 1), -1);
    EXPECT_EQ(std::memcmp(&s, &garbage, sizeof s), 0);

    ASSERT_EQ(quorix768_hmac_init(&s, key.data(), key.size()), 0);
    const quorix768_hmac_state keyed = s;
    EXPECT_EQ(quorix768_hmac_update(&s, nullptr, 1), -1);
    EXPECT_EQ(quorix768_hmac_update(nullptr, msg.data(), 1), -1);
    EXPECT_EQ(quorix768_hmac_update(&s, nullptr, 0), 0);
    EXPECT_EQ(quorix768_hmac_final(&s, nullptr), -1);
    EXPECT_EQ(quorix768_hmac_final(nullptr, mac.data()), -1);
    EXPECT_EQ(std::memcmp(&s, &keyed, sizeof s), 0);  // kept: the final can be retried
    ASSERT_EQ(quorix768_hmac_update(&s, msg.data(), msg.size()), 0);
    ASSERT_EQ(quorix768_hmac_final(&s, mac.data()), 0);
    EXPECT_EQ(mac, definition(key, msg));
}

// The final wipes the whole state (the key blocks it holds included); a
// wiped state refuses everything until it is keyed again.
TEST(Hmac, FinalWipesTheStateAndEndsIt) {
    const Bytes key = random_bytes(30, 7), msg = random_bytes(40, 8);
    quorix768_hmac_state s;
    ASSERT_EQ(quorix768_hmac_init(&s, key.data(), key.size()), 0);
    ASSERT_EQ(quorix768_hmac_update(&s, msg.data(), msg.size()), 0);
    Bytes mac(96);
    ASSERT_EQ(quorix768_hmac_final(&s, mac.data()), 0);
    const quorix768_hmac_state zero{};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
    Bytes again(96, 0xA5);
    EXPECT_EQ(quorix768_hmac_update(&s, msg.data(), msg.size()), -1);
    EXPECT_EQ(quorix768_hmac_final(&s, again.data()), -1);
    EXPECT_EQ(again, Bytes(96, 0xA5));
    ASSERT_EQ(quorix768_hmac_init(&s, key.data(), key.size()), 0);
    ASSERT_EQ(quorix768_hmac_update(&s, msg.data(), msg.size()), 0);
    ASSERT_EQ(quorix768_hmac_final(&s, again.data()), 0);
    EXPECT_EQ(again, mac);
}

TEST(Hmac, CopyForksTheMacAndRefusalsKeepTheState) {
    const Bytes key = random_bytes(80, 9), msg = random_bytes(300, 10);
    quorix768_hmac_state a;
    ASSERT_EQ(quorix768_hmac_init(&a, key.data(), key.size()), 0);
    ASSERT_EQ(quorix768_hmac_update(&a, msg.data(), 100), 0);
    quorix768_hmac_state b = a;
    ASSERT_EQ(quorix768_hmac_update(&a, msg.data() + 100, 200), 0);
    Bytes ma(96), mb(96);
    ASSERT_EQ(quorix768_hmac_final(&a, ma.data()), 0);
    ASSERT_EQ(quorix768_hmac_final(&b, mb.data()), 0);
    EXPECT_EQ(ma, definition(key, msg));
    EXPECT_EQ(mb, definition(key, Bytes(msg.begin(), msg.begin() + 100)));

    // Past 2^64 - 1 bits in the inner hash: no test can feed that much, so
    // the length so far is set by hand (private to the library, not to its
    // tests).
    quorix768_hmac_state c;
    ASSERT_EQ(quorix768_hmac_init(&c, key.data(), key.size()), 0);
    c.private_inner.private_bits = UINT64_MAX - 15;
    const quorix768_hmac_state near_full = c;
    EXPECT_EQ(quorix768_hmac_update(&c, msg.data(), 2), -1);
    EXPECT_EQ(std::memcmp(&c, &near_full, sizeof c), 0);
    EXPECT_EQ(quorix768_hmac_update(&c, msg.data(), 1), 0);
}

// ------------------------------------------------------------ the stack
// What the MAC's calls leave below their caller (tests/stack_scan.hpp).

// The material HMAC derives from `key`: the key itself, the block it becomes
// (the key, or its digest when it is longer than the block; the zeros that
// pad it are no secret), and that block XOR ipad and XOR opad.
std::vector<Secret> key_material(const Bytes &key) {
    const Bytes padded = key.size() > 64 ? reference_hash(key) : key;
    Bytes inner = padded, outer = padded;
    for (uint8_t &b : inner) b ^= 0x36;
    for (uint8_t &b : outer) b ^= 0x5c;
    return {{"the key", key},
            {"the padded key", padded},
            {"the key XOR ipad", inner},
            {"the key XOR opad", outer}};
}

// Keys shorter than the block, as long, and longer (hashed first).
constexpr std::size_t kHmacKeyLengths[] = {20, 64, 100};

// Once the MAC is written, nothing secret of its making is found below the
// caller: neither the key material, nor the inner digest (which the outer
// hash takes as its message), nor the outer hash's final state, of which the
// MAC shows six cells.
TEST(Hmac, LeavesNoSecretOnTheStack) {
    const Bytes msg = random_bytes(150, 23);
    for (std::size_t key_len : kHmacKeyLengths) {
        const Bytes key = random_bytes(key_len, 22);
        const HmacParts parts = hmac_parts(key, msg);
        std::vector<Secret> secrets = key_material(key);
        secrets.push_back({"the inner digest", parts.inner_digest});
        for (const Secret &cell :
             final_state_secrets(quorix768_implementation(),
                                 final_state(implementation("ref"), parts.outer_message),
                                 "the outer hash's final state's"))
            secrets.push_back(cell);
        const SecretPieces pieces(secrets);
        Bytes mac(96);
        clear_stack_below();  // of the states computed above
        ASSERT_EQ(deep_in_the_stack([&] {
                      return quorix768_hmac(key.data(), key.size(), msg.data(), msg.size(),
                                            mac.data());
                  }),
                  0);
        EXPECT_EQ(stack_below_holds(pieces), "") << "key of " << key_len << " bytes";
        EXPECT_EQ(to_hex(mac), to_hex(definition(key, msg)));
    }
}

// Keying and the updates that absorb the key's blocks leave no key material
// below the caller either: init wipes the blocks it builds (and the digest of
// a long key), and the hash's copies of them are cleared.  The key's blocks
// are absorbed by init (a long key's first block), then by the update that
// passes the end of the first (a short key's) or second block (a long key's).
TEST(Hmac, KeyingAndUpdatesLeaveNoKeyMaterialOnTheStack) {
    const Bytes msg = random_bytes(300, 26);
    for (std::size_t key_len : kHmacKeyLengths) {
        const Bytes key = random_bytes(key_len, 25);
        const SecretPieces pieces(key_material(key));
        quorix768_hmac_state s;
        clear_stack_below();
        ASSERT_EQ(
            deep_in_the_stack([&] { return quorix768_hmac_init(&s, key.data(), key.size()); }), 0);
        EXPECT_EQ(stack_below_holds(pieces), "") << "init, key of " << key_len << " bytes";
        std::size_t done = 0;
        for (std::size_t n : {1, 31, 1, 40, 150}) {
            clear_stack_below();
            ASSERT_EQ(
                deep_in_the_stack([&] { return quorix768_hmac_update(&s, msg.data() + done, n); }),
                0);
            done += n;
            EXPECT_EQ(stack_below_holds(pieces), "")
                << "update to " << done << " bytes, key of " << key_len << " bytes";
        }
        quorix768_hmac_wipe(&s);
    }
}

}  // namespace
}  // namespace quorix::test
