// The quorix768 library: run-time choice of the implementation, the
// streaming state, and the copy-free one-shot entry points.  Every path ends
// in the chosen implementation's block loop and finish (the shared mode); the
// streaming state only adds the bytes that wait for a whole block.
//
// Built like the hash units: no exceptions, no RTTI, no allocation, so the
// static library links into plain C programs.
#include "quorix/quorix768.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#if defined(__x86_64__)
#include "common/cpu_features.hpp"
#endif

namespace {

using namespace quorix;

struct Backend {
    const char *name;
    bool (*supported)();
    bool picked_by_default;  // ref and split are there to be named, never chosen by themselves
    void (*core)(const uint8_t *, uint64_t, uint8_t *, state_4x4 *);
    void (*absorb_blocks)(state_4x4 *, const uint8_t *, uint64_t);
    void (*finish)(state_4x4 *, const uint8_t *, std::size_t, uint64_t, uint8_t *);
};

bool always() { return true; }
#if defined(QUORIX_HAVE_aesni)
bool aesni_supported() { return cpu::has_aesni() && cpu::has_avx(); }
#endif
#if defined(QUORIX_HAVE_vaes)
bool vaes_supported() { return cpu::has_vaes_avx512(); }
#endif

#define QUORIX_BACKEND(ns, supported, by_default) \
    { #ns, supported, by_default, ns::quorix_768, ns::absorb_blocks, ns::finish }

// Fastest first: the default is the first one the processor supports.
constexpr Backend kBackends[] = {
#if defined(QUORIX_HAVE_vaes)
    QUORIX_BACKEND(vaes, vaes_supported, true),
#endif
#if defined(QUORIX_HAVE_aesni)
    QUORIX_BACKEND(aesni, aesni_supported, true),
#endif
    QUORIX_BACKEND(ct, always, true),
    QUORIX_BACKEND(ref, always, false),
#if defined(QUORIX_HAVE_split)
    QUORIX_BACKEND(split, always, false),
#endif
};
constexpr int kBackendCount = static_cast<int>(sizeof kBackends / sizeof kBackends[0]);

// The portable constant-time one: every processor runs it.
constexpr int kFallbackIndex = [] {
    for (int i = 0; i < kBackendCount; ++i)
        if (std::string_view(kBackends[i].name) == "ct") return i;
    return -1;
}();
static_assert(kFallbackIndex >= 0);

// Whether this processor runs backend i, asked once: CPUID is slow in some
// virtual machines (hundreds of microseconds a call), and quorix768_supported
// and quorix768_init_named may be called for every message.  0 = not asked
// yet, 1 = no, 2 = yes; racing threads store the same answer.
std::atomic<int> g_supported[kBackendCount];

bool supported(int i) {
    int known = g_supported[i].load(std::memory_order_relaxed);
    if (known == 0) {
        known = kBackends[i].supported() ? 2 : 1;
        g_supported[i].store(known, std::memory_order_relaxed);
    }
    return known == 2;
}

int find_supported(const char *name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < kBackendCount; ++i)
        if (std::strcmp(kBackends[i].name, name) == 0) return supported(i) ? i : -1;
    return -1;
}

int choose_default() {
    const int forced = find_supported(std::getenv("QUORIX768_IMPL"));
    if (forced >= 0) return forced;
    for (int i = 0; i < kBackendCount; ++i)
        if (kBackends[i].picked_by_default && supported(i)) return i;
    return kFallbackIndex;
}

// Chosen on first use.  Two threads that race here compute the same answer,
// so the only requirement is that the index is read and written atomically.
std::atomic<int> g_default{-1};

int default_index() {
    int index = g_default.load(std::memory_order_relaxed);
    if (index < 0) {
        index = choose_default();
        g_default.store(index, std::memory_order_relaxed);
    }
    return index;
}

const Backend &default_backend() { return kBackends[default_index()]; }

// The state's backend.  A state that was never initialised by this library
// falls back to ct rather than jumping through a wild index.
const Backend &backend_of(const quorix768_state *s) {
    const uint32_t i = s->private_implementation;
    return kBackends[i < static_cast<uint32_t>(kBackendCount) ? i : kFallbackIndex];
}

void start(quorix768_state *s, int index) {
    std::memcpy(&s->private_cells, Quorix_IV, sizeof s->private_cells);
    std::memset(s->private_buffer, 0, sizeof s->private_buffer);
    s->private_bits = 0;
    s->private_buffered = 0;
    s->private_implementation = static_cast<uint32_t>(index);
}

// Appends `length` bytes.  A full buffer is absorbed only when more bytes
// follow, because the last block is always completed by finish (it may have
// to carry the padding bit), so the buffer holds 0 to 64 bytes.
void append(quorix768_state *s, const uint8_t *data, std::size_t length) {
    if (length == 0) return;
    const Backend &b = backend_of(s);
    if (s->private_buffered != 0) {
        const std::size_t room = kBlockBytes - s->private_buffered;
        const std::size_t take = length < room ? length : room;
        std::memcpy(s->private_buffer + s->private_buffered, data, take);
        s->private_buffered += static_cast<uint32_t>(take);
        data += take;
        length -= take;
        if (length == 0) return;
        b.absorb_blocks(&s->private_cells, s->private_buffer, 1);
        s->private_buffered = 0;
    }
    if (length > kBlockBytes) {
        const std::size_t blocks = (length - 1) / kBlockBytes;
        b.absorb_blocks(&s->private_cells, data, blocks);
        data += blocks * kBlockBytes;
        length -= blocks * kBlockBytes;
    }
    std::memcpy(s->private_buffer, data, length);
    s->private_buffered = static_cast<uint32_t>(length);
}

// The checks every update shares: a null pointer with a length, an update
// after a partial byte, and a total length past 2^64 - 1 bits.
bool may_append(const quorix768_state *s, const void *data, uint64_t bits) {
    if (s == nullptr || data == nullptr) return false;
    if (s->private_bits % 8 != 0) return false;
    return bits <= UINT64_MAX - s->private_bits;
}

}  // namespace

extern "C" {

QUORIX_API void quorix768_init(quorix768_state *s) {
    if (s != nullptr) start(s, default_index());
}

QUORIX_API int quorix768_init_named(quorix768_state *s, const char *name) {
    const int index = find_supported(name);
    if (s == nullptr || index < 0) return -1;
    start(s, index);
    return 0;
}

QUORIX_API int quorix768_update(quorix768_state *s, const void *data, size_t bytes) {
    if (bytes == 0) return s == nullptr ? -1 : 0;
    if (bytes > UINT64_MAX / 8 || !may_append(s, data, static_cast<uint64_t>(bytes) * 8)) return -1;
    append(s, static_cast<const uint8_t *>(data), bytes);
    s->private_bits += static_cast<uint64_t>(bytes) * 8;
    return 0;
}

QUORIX_API int quorix768_update_bits(quorix768_state *s, const void *data, uint64_t bits) {
    if (bits == 0) return s == nullptr ? -1 : 0;
    if (!may_append(s, data, bits)) return -1;
    // The partial byte, if any, goes in with its unused bits; finish clears
    // them when it writes the padding bit.
    append(s, static_cast<const uint8_t *>(data), static_cast<std::size_t>(message_bytes(bits)));
    s->private_bits += bits;
    return 0;
}

QUORIX_API int quorix768_final(const quorix768_state *s, unsigned char digest[96]) {
    if (s == nullptr || digest == nullptr) return -1;
    state_4x4 cells = s->private_cells;  // final leaves the state as it was
    backend_of(s).finish(&cells, s->private_buffer, s->private_buffered, s->private_bits, digest);
    return 0;
}

QUORIX_API const char *quorix768_implementation(void) { return default_backend().name; }

QUORIX_API int quorix768_supported(const char *name) { return find_supported(name) >= 0; }

QUORIX_API const char *quorix768_version(void) { return QUORIX768_VERSION_STRING; }

// The one-shot calls read the caller's bytes in place and allocate nothing.
// CryptHash itself is the package's shared dispatcher (crypt_hash_shim.cpp).
QUORIX_API int CryptHash_768(const unsigned char *message, uint64_t bitlen, unsigned char *digest) {
    // The copying form fails for these lengths because their byte count plus
    // its slack cannot be allocated; without a copy the limit is explicit.
    if (bitlen > UINT64_MAX - 8) return -1;
    if (message == nullptr && bitlen != 0) {
        // A null message stands for bitlen zero bits: stream them from a
        // block of zeros instead of reading the caller's memory.
        static const uint8_t zeros[4096] = {};
        quorix768_state s;
        quorix768_init(&s);
        for (uint64_t left = bitlen; left != 0;) {
            const uint64_t chunk = left < 8 * sizeof zeros ? left : 8 * sizeof zeros;
            quorix768_update_bits(&s, zeros, chunk);
            left -= chunk;
        }
        return quorix768_final(&s, digest);
    }
    state_4x4 work;
    default_backend().core(message, bitlen, digest, &work);
    return 0;
}

QUORIX_API void Quorix_768(const unsigned char *prepared, uint64_t bitlen, unsigned char *digest,
                           state_4x4 *state) {
    default_backend().core(prepared, bitlen, digest, state);
}

}  // extern "C"
