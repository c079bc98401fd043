// libFuzzer target: one message, one bit length and one cutting into updates
// from the input; every implementation this processor can run, through the
// streaming API, and the library's one-shot calls must all give the
// reference's digest.
//
// Input: byte 0 = bits to drop from the end of the message (0 to 7), byte 1 =
// seed of the cutting, the rest = the message.  The message sits in a buffer
// of exactly its size, so AddressSanitizer sees any read past it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/quorix_impl.hpp"
#include "quorix/quorix768.h"

namespace {

constexpr const char *kNames[] = {"ref", "ct", "split", "aesni", "vaes"};

[[noreturn]] void mismatch(const char *what) {
    std::fprintf(stderr, "digest differs from ref's: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const unsigned drop = data[0] % 8;
    unsigned seed = data[1];
    const std::vector<uint8_t> msg(data + 2, data + size);
    const uint64_t bits = msg.empty() ? 0 : 8 * static_cast<uint64_t>(msg.size()) - drop;
    const uint64_t whole = bits / 8;

    uint8_t expected[96], got[96];
    if (quorix::ref::crypt_hash_768(msg.data(), bits, expected) != 0) std::abort();

    for (const char *name : kNames) {
        quorix768_state s;
        if (quorix768_init_named(&s, name) != 0) continue;
        for (uint64_t at = 0; at < whole;) {
            seed = seed * 1103515245u + 12345u;
            const uint64_t piece = std::min<uint64_t>(whole - at, (seed >> 16) % 150);
            if (quorix768_update(&s, msg.data() + at, piece) != 0) std::abort();
            at += piece;
        }
        if (quorix768_update_bits(&s, msg.data() + whole, bits % 8) != 0) std::abort();
        if (quorix768_final(&s, got) != 0 || std::memcmp(got, expected, 96) != 0) mismatch(name);
    }

    if (CryptHash(768, msg.data(), bits, got) != 0 || std::memcmp(got, expected, 96) != 0)
        mismatch("the library's CryptHash");
    struct Copying {
        const char *name;
        int (*hash)(const uint8_t *, uint64_t, uint8_t *);
    };
    const Copying copying[] = {
        {"ct", quorix::ct::crypt_hash_768},
#if defined(QUORIX_HAVE_split)
        {"split", quorix::split::crypt_hash_768},
#endif
#if defined(QUORIX_HAVE_aesni)
        {"aesni", quorix::aesni::crypt_hash_768},
#endif
#if defined(QUORIX_HAVE_vaes)
        {"vaes", quorix::vaes::crypt_hash_768},
#endif
    };
    for (const Copying &c : copying) {
        if (!quorix768_supported(c.name)) continue;
        if (c.hash(msg.data(), bits, got) != 0 || std::memcmp(got, expected, 96) != 0)
            mismatch(c.name);
    }
    return 0;
}
