// The suites' long computations on the suite's own thread, with CryptHash
// of the implementation linked in, in the order of the records.
#include <cstring>

#include "test/kat_generator/kat_digests.hpp"
#include "test/kat_generator/kat_progress.hpp"

namespace quorix::kat {

// Each message is made in the suite's buffer and hashed in turn.  A request
// of whole bytes writes every byte of the buffer: no need to clear it first.
void large_digests(SM3_DRNG_State *state, uint8_t *message, uint64_t bits, LargeDigests &out) {
    const std::size_t bytes = static_cast<std::size_t>(bits / 8);
    uint64_t done = 0;
    for (out.hashed = 0; out.hashed < kLargeMessages; ++out.hashed) {
        const int k = out.hashed;
        if (k == kRandomMessage) {
            get_random_number(state, message, bits);
            progress_set(done += bytes);
        } else {
            std::memset(message, kConstantFill[k], bytes);
        }
        const bool hashed = CryptHash(kDigestBits, message, bits, out.digest[k]) == 0;
        progress_set(done += bytes);
        if (!hashed) return;
    }
}

Chain loop_chain(uint8_t *message, uint8_t *save, uint8_t *digest) {
    return hash_chain(message, save, digest, [](uint64_t done) {
        progress_set(done);
        return true;
    });
}

void work_ahead_begin(bool, bool) {}
void work_ahead_end() {}

}  // namespace quorix::kat
