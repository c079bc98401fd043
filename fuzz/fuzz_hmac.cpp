// libFuzzer target: HMAC through the streaming calls, fed in pieces cut from
// the input, must equal the one-shot quorix768_hmac; a copy of the state
// taken half-way and finished on the rest must agree too, and a finalised
// state must be wiped and refuse more input.
//
// Input: byte 0 = key length (0 to 255, cut to what is there), byte 1 = seed
// of the cutting, then the key, then the message.  Key and message sit in
// buffers of exactly their size, so AddressSanitizer sees any read past
// them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quorix/quorix768.h"

namespace {

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "HMAC: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const std::size_t key_len = std::min<std::size_t>(data[0], size - 2);
    unsigned seed = data[1];
    const std::vector<uint8_t> key(data + 2, data + 2 + key_len);
    const std::vector<uint8_t> msg(data + 2 + key_len, data + size);

    uint8_t expected[96], got[96], forked[96];
    if (quorix768_hmac(key.data(), key.size(), msg.data(), msg.size(), expected) != 0)
        fail("the one-shot refused valid input");

    quorix768_hmac_state s, fork;
    if (quorix768_hmac_init(&s, key.data(), key.size()) != 0) fail("init refused a key");
    const std::size_t fork_at = msg.empty() ? 0 : seed % (msg.size() + 1);
    bool forked_yet = false;
    for (std::size_t at = 0; at <= msg.size();) {
        if (!forked_yet && at >= fork_at) {
            fork = s;
            forked_yet = true;
            if (quorix768_hmac_update(&fork, msg.data() + at, msg.size() - at) != 0)
                fail("update of the fork refused");
        }
        if (at == msg.size()) break;
        seed = seed * 1103515245u + 12345u;
        const std::size_t piece = std::min<std::size_t>(msg.size() - at, (seed >> 16) % 150);
        if (quorix768_hmac_update(&s, msg.data() + at, piece) != 0) fail("update refused");
        at += piece;
    }
    if (quorix768_hmac_final(&s, got) != 0 || std::memcmp(got, expected, 96) != 0)
        fail("streaming differs from the one-shot");
    if (quorix768_hmac_final(&fork, forked) != 0 || std::memcmp(forked, expected, 96) != 0)
        fail("a fork differs from the one-shot");

    const quorix768_hmac_state zero{};
    if (std::memcmp(&s, &zero, sizeof s) != 0) fail("final left key material in the state");
    if (quorix768_hmac_update(&s, msg.data(), msg.size()) != -1)
        fail("a finalised state took more input");
    return 0;
}
