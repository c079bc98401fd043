// HMAC (RFC 2104) over Quorix_768, built on the library's public streaming
// calls only: the inner hash starts with K ^ ipad, the outer with K ^ opad,
// and the MAC is the outer hash of the inner digest.  Both states are keyed
// once in init, so a MAC costs the key blocks plus the message and one
// 96-byte outer update.
//
// Like the rest of the library: no exceptions, no RTTI, no allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/quorix_mode.hpp"
#include "lib/hash_frames.hpp"
#include "quorix/quorix768.h"

namespace {

using quorix::wipe;  // the library's one wipe, which the compiler cannot drop
using quorix::clear_hash_frames;

constexpr std::size_t kBlock = QUORIX768_BLOCK_BYTES;
constexpr std::size_t kDigest = QUORIX768_DIGEST_BYTES;
// A key longer than the block is replaced by its digest, which is longer
// than the block: the padded key is then the digest itself, never cut.
constexpr std::size_t kPaddedKeyMax = kDigest > kBlock ? kDigest : kBlock;

// One keyed half: `pad` XOR the padded key, appended to a fresh state (at
// most 96 bytes, which a fresh state always takes).
int start_keyed(quorix768_state *s, const uint8_t *padded_key, std::size_t length, uint8_t pad) {
    uint8_t block[kPaddedKeyMax];
    for (std::size_t i = 0; i < length; ++i) block[i] = padded_key[i] ^ pad;
    quorix768_init(s);
    const int status = quorix768_update(s, block, length);
    wipe(block, sizeof block);
    return status;
}

// A finalised state is wiped, and a keyed outer state always holds at least
// one block: its length tells the two apart.
bool is_keyed(const quorix768_hmac_state *s) {
    return quorix768_bit_length(&s->private_outer) != 0;
}

// The key block of a hash is at most 96 bytes: its bytes lie in the first two
// blocks, and a full buffer is absorbed only once more bytes follow.  A call
// that may absorb one of those blocks leaves copies of key material in the
// hash's frames, which it clears before it returns.
bool absorbs_key_bytes(const quorix768_state *s) {
    return quorix768_bit_length(s) <= 2 * 8 * kBlock;
}

}  // namespace

extern "C" {

QUORIX_API int quorix768_hmac_init(quorix768_hmac_state *s, const void *key, size_t key_len) {
    if (s == nullptr || (key == nullptr && key_len != 0)) return -1;
    uint8_t padded[kPaddedKeyMax] = {};
    std::size_t length = kBlock;
    if (key_len > kBlock) {
        quorix768_state h;
        quorix768_init(&h);
        int status = quorix768_update(&h, key, key_len);  // fails past 2^61 bytes only
        if (status == 0) status = quorix768_final(&h, padded);
        wipe(&h, sizeof h);
        if (status != 0) return -1;
        length = kDigest;
    } else if (key_len != 0) {
        std::memcpy(padded, key, key_len);
    }
    const int status = start_keyed(&s->private_inner, padded, length, 0x36) |
                       start_keyed(&s->private_outer, padded, length, 0x5c);
    wipe(padded, sizeof padded);
    if (key_len > kBlock) clear_hash_frames();  // the long key and its blocks were absorbed
    if (status != 0) wipe(s, sizeof *s);
    return status;
}

QUORIX_API int quorix768_hmac_update(quorix768_hmac_state *s, const void *msg, size_t len) {
    if (s == nullptr || !is_keyed(s)) return -1;
    const bool key_bytes = len != 0 && absorbs_key_bytes(&s->private_inner);
    const int status = quorix768_update(&s->private_inner, msg, len);
    if (key_bytes) clear_hash_frames();
    return status;
}

QUORIX_API int quorix768_hmac_final(quorix768_hmac_state *s, uint8_t mac[QUORIX768_DIGEST_BYTES]) {
    if (s == nullptr || mac == nullptr || !is_keyed(s)) return -1;
    uint8_t inner[kDigest], result[kDigest];
    // The outer state's length was checked when it was keyed: 96 more bytes
    // always fit, so none of these fail.
    int status = quorix768_final(&s->private_inner, inner);
    if (status == 0) status = quorix768_update(&s->private_outer, inner, sizeof inner);
    if (status == 0) status = quorix768_final(&s->private_outer, result);
    wipe(inner, sizeof inner);
    wipe(s, sizeof *s);
    if (status == 0) std::memcpy(mac, result, sizeof result);  // after the wipe: mac may lie in *s
    wipe(result, sizeof result);
    return status;
}

QUORIX_API void quorix768_hmac_wipe(quorix768_hmac_state *s) {
    if (s != nullptr) wipe(s, sizeof *s);
}

QUORIX_API int quorix768_hmac(const void *key, size_t key_len, const void *msg, size_t msg_len,
                              uint8_t mac[QUORIX768_DIGEST_BYTES]) {
    if (mac == nullptr) return -1;
    quorix768_hmac_state s;
    if (quorix768_hmac_init(&s, key, key_len) != 0) return -1;
    const int status = quorix768_hmac_update(&s, msg, msg_len);
    if (status == 0) return quorix768_hmac_final(&s, mac);
    wipe(&s, sizeof s);
    return status;
}

}  // extern "C"
