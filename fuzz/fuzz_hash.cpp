// libFuzzer target: one message, one bit length and one cutting into updates
// from the input; every implementation of the build's table that this
// processor can run, through the streaming API and through its copying
// CryptHash_768, and the library's one-shot calls must all give the
// reference's digest.  Then the message is cut into several messages of
// unequal lengths, hashed together by quorix768_hash_many and streamed
// together by quorix768_update_many (states on different implementations,
// holding different amounts of buffered bytes), again against the reference.
//
// Input: byte 0 = bits to drop from the end of the message (0 to 7), byte 1 =
// seed of the cuttings, the rest = the message.  Every message sits in a
// buffer of exactly its size, so AddressSanitizer sees any read past it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/implementations.hpp"
#include "quorix/quorix768.h"

namespace {

[[noreturn]] void mismatch(const char *what) {
    std::fprintf(stderr, "digest differs from the reference's: %s\n", what);
    std::abort();
}

unsigned next(unsigned &seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// One of several messages cut from the input, in a heap block of exactly its
// size (none for the empty one), with its bit length and the reference's digest.
struct Piece {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t size = 0;
    uint64_t bits = 0;
    uint8_t expected[96];
};

// Hashes the pieces together both ways and compares each digest with the reference's.
void check_many(const std::vector<Piece> &pieces, unsigned seed) {
    const std::size_t count = pieces.size();
    std::vector<const void *> messages(count);
    std::vector<uint64_t> bits(count);
    for (std::size_t i = 0; i < count; ++i) {
        messages[i] = pieces[i].bytes.get();
        bits[i] = pieces[i].bits;
    }
    const auto digests = std::make_unique<uint8_t[][96]>(count);
    if (quorix768_hash_many(count, messages.data(), bits.data(), digests.get()) != 0) std::abort();
    for (std::size_t i = 0; i < count; ++i)
        if (std::memcmp(digests[i], pieces[i].expected, 96) != 0) mismatch("quorix768_hash_many");

    // The states take turns among the implementations this processor runs,
    // and first absorb a prefix of their own length, so the calls together
    // meet states with 0 to 63 bytes buffered.
    std::vector<const quorix::Implementation *> runnable;
    for (const quorix::Implementation *impl : quorix::implementations())
        if (quorix::runs_here(*impl)) runnable.push_back(impl);
    std::vector<quorix768_state> states(count);
    std::vector<quorix768_state *> state_ptrs(count);
    std::vector<uint64_t> at(count);
    uint64_t common = UINT64_MAX;  // whole bytes every state still has
    for (std::size_t i = 0; i < count; ++i) {
        if (quorix768_init_named(&states[i], runnable[(seed + i) % runnable.size()]->name) != 0)
            std::abort();
        const uint64_t whole = pieces[i].bits / 8;
        at[i] = std::min<uint64_t>(whole, next(seed) % 130);
        if (quorix768_update(&states[i], pieces[i].bytes.get(), at[i]) != 0) std::abort();
        state_ptrs[i] = &states[i];
        common = std::min(common, whole - at[i]);
    }
    std::vector<const void *> data(count);
    while (common > 0) {
        const uint64_t step = std::min<uint64_t>(common, next(seed) % 300 + 1);
        for (std::size_t i = 0; i < count; ++i) data[i] = pieces[i].bytes.get() + at[i];
        if (quorix768_update_many(count, state_ptrs.data(), data.data(), step) != 0) std::abort();
        for (uint64_t &a : at) a += step;
        common -= step;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Piece &p = pieces[i];
        const uint8_t *rest = p.bytes.get() + at[i];
        if (quorix768_update(&states[i], rest, p.bits / 8 - at[i]) != 0 ||
            quorix768_update_bits(&states[i], p.bytes.get() + p.bits / 8, p.bits % 8) != 0)
            std::abort();
        uint8_t got[96];
        if (quorix768_final(&states[i], got) != 0 || std::memcmp(got, p.expected, 96) != 0)
            mismatch("quorix768_update_many");
    }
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
    if (quorix::reference().crypt_hash_768(msg.data(), bits, expected) != 0) std::abort();

    for (const quorix::Implementation *impl : quorix::implementations()) {
        const char *name = impl->name;
        quorix768_state s;
        if (quorix768_init_named(&s, name) != 0) continue;
        for (uint64_t at = 0; at < whole;) {
            const uint64_t piece = std::min<uint64_t>(whole - at, next(seed) % 150);
            if (quorix768_update(&s, msg.data() + at, piece) != 0) std::abort();
            at += piece;
        }
        if (quorix768_update_bits(&s, msg.data() + whole, bits % 8) != 0) std::abort();
        if (quorix768_final(&s, got) != 0 || std::memcmp(got, expected, 96) != 0) mismatch(name);
    }

    if (CryptHash(768, msg.data(), bits, got) != 0 || std::memcmp(got, expected, 96) != 0)
        mismatch("the library's CryptHash");
    for (const quorix::Implementation *impl : quorix::implementations()) {
        if (!quorix::runs_here(*impl)) continue;
        if (impl->crypt_hash_768(msg.data(), bits, got) != 0 || std::memcmp(got, expected, 96) != 0)
            mismatch(impl->name);
    }

    // Several messages from the same bytes: up to eight cuts of random
    // lengths (empty ones too), each dropping its own number of bits.
    std::vector<Piece> pieces(1 + next(seed) % 8);
    std::size_t from = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece &p = pieces[i];
        const std::size_t left = msg.size() - from;
        p.size = i + 1 == pieces.size() ? left : std::min<std::size_t>(left, next(seed) % 400);
        if (p.size != 0) {
            p.bytes = std::make_unique<uint8_t[]>(p.size);
            std::memcpy(p.bytes.get(), msg.data() + from, p.size);
            p.bits = 8 * uint64_t{p.size} - next(seed) % 8;
        }
        from += p.size;
        if (quorix::reference().crypt_hash_768(p.bytes.get(), p.bits, p.expected) != 0)
            std::abort();
    }
    check_many(pieces, seed);
    return 0;
}
