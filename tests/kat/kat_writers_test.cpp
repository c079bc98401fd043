// The KAT record writers and the folder function.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test/kat_generator/KAT_CryptHash.hpp"
#include "tests/kat/kat_test_support.hpp"

namespace {

using quorix::kat_test::from_hex;
using quorix::kat_test::ScratchFolder;

// The text a writer produces on a stream of its own.
std::string written(const std::function<void(FILE *)> &write) {
    // The stream allocates and grows this buffer, and text and size are settled only once it is
    // flushed or closed. The string is therefore built after fclose, and the buffer, which then
    // belongs to the caller, is freed last.
    char *text = nullptr;
    std::size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    write(f);
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    return s;
}

// Only the leading bits of a message's last byte may reach the text. With 23 bits the third byte
// 0xFF holds 7 message bits and prints as FE; with 9 bits the second byte 0x7F keeps just its top
// bit, a 0, and prints as 00.
TEST(KatWriters, FullMessage) {
    const struct {
        std::vector<uint8_t> bytes;
        uint64_t bits;
        const char *line;
    } cases[] = {
        {{}, 0, "Msg = \n"},
        {{0xFF}, 1, "Msg = 80\n"},  // the bits after the first do not count
        {{0x7F}, 1, "Msg = 00\n"},
        {{0x0E, 0x7F}, 9, "Msg = 0E00\n"},
        {{0xAB, 0xCD}, 16, "Msg = ABCD\n"},
        {{0x01, 0x23, 0xFF}, 23, "Msg = 0123FE\n"},
    };
    for (const auto &c : cases) {
        // The unused bits must be cleared in the output alone, so the caller's bytes are compared
        // with this copy afterwards.
        const std::vector<uint8_t> before = c.bytes;
        EXPECT_EQ(written([&](FILE *f) { fprint_message_full(f, c.bytes.data(), c.bits); }),
                  "Msg_Len = " + std::to_string(c.bits) + "\n" + c.line);
        EXPECT_EQ(c.bytes, before) << "the message in memory was modified";
    }
}

TEST(KatWriters, PartialMessage) {
    // The seed is passed without a length, so the writer has to print 64 bytes by itself: 8 times
    // the 8 characters, whose ASCII codes are the hex text below.
    std::string seed;
    for (int i = 0; i < 8; ++i) seed += "KAT_2_23";
    const std::string seed_hex = [&] {
        std::string h;
        for (int i = 0; i < 8; ++i) h += "4B41545F325F3233";
        return h;
    }();
    const std::vector<uint8_t> zeros(1 << 20, 0x00);
    // 20 whole bytes and 5 bits: the excerpt ends with the last whole byte.
    std::vector<uint8_t> counting;
    // 165 bits are 20 * 8 + 5. The last whole byte is number 19 (0x13), so the excerpt's tail is
    // bytes 12 to 19 and 0x14 must not appear.
    for (int i = 0; i < 21; ++i) counting.push_back(static_cast<uint8_t>(i));

    // A null seed keeps its line but leaves the value empty.
    EXPECT_EQ(written([&](FILE *f) { fprint_message_partial(f, zeros.data(), 8388608, nullptr); }),
              "Msg_Len = 8388608\nMsg_Seed = \n"
              "Msg_Exp = 0000000000000000 .... 0000000000000000\n");
    EXPECT_EQ(written([&](FILE *f) {
                  fprint_message_partial(f, counting.data(), 165,
                                         reinterpret_cast<const uint8_t *>(seed.data()));
              }),
              "Msg_Len = 165\nMsg_Seed = " + seed_hex +
                  "\nMsg_Exp = 0001020304050607 .... 0C0D0E0F10111213\n");
}

TEST(KatWriters, Digest) {
    std::vector<uint8_t> digest(96);
    std::string hex;
    for (int i = 0; i < 96; ++i) {
        // The values run from 0xA0 to 0xFF (0xA0 + 95) without wrapping, so all 96 bytes differ
        // and a misplaced one shows.
        digest[i] = static_cast<uint8_t>(0xA0 + i);
        char two[3];
        std::snprintf(two, sizeof two, "%02X", digest[i]);
        hex += two;
    }
    EXPECT_EQ(written([&](FILE *f) { fprint_digest(f, digest.data()); }),
              "Dst_Len = 768\nDst = " + hex + "\n");
    EXPECT_EQ(written([](FILE *f) { fprint_digest(f, nullptr); }), "Dst_Len = 768\nDst = \n");
}

TEST(KatWriters, CreateDirectory) {
    // The relative names below land in this folder, because its constructor makes it the current
    // one.
    ScratchFolder scratch;
    namespace fs = std::filesystem;

    ASSERT_EQ(create_directory("output"), 0);
    struct stat st;
    ASSERT_EQ(stat("output", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(
        st.st_mode & 0777, 0755 & ~[] {
            // The mask can only be read by setting it, so it is put back at once. A mask of 077,
            // for example, turns the expected 0755 into 0700.
            const mode_t m = umask(0);
            umask(m);
            return m;
        }());
    EXPECT_EQ(create_directory("output"), 0) << "an existing folder";

    std::ofstream("plain") << "x";
    EXPECT_EQ(create_directory("plain"), 0) << "an existing name that can be reached";
    // The link itself occupies the name, but following it leads nowhere, so there is no usable
    // folder behind it.
    fs::create_symlink("missing-target", "dangling");
    EXPECT_NE(create_directory("dangling"), 0) << "a name that cannot be reached";
    EXPECT_NE(create_directory("no-parent/output"), 0);
}

}  // namespace
