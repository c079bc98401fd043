// The quorix768 library: run-time choice of the implementation, the
// streaming state, and the copy-free one-shot entry points.  Every path ends
// in the chosen implementation's block loop and finish (the shared mode); the
// streaming state only adds the bytes that wait for a whole block.
//
// Built like the hash units: no exceptions, no RTTI, no allocation, so the
// static library links into plain C programs.
#include "quorix/quorix768.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>

#include "common/cpu_features.hpp"
#include "common/environment.hpp"
#include "common/implementations.hpp"
#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "lib/hash_frames.hpp"

namespace {

using namespace quorix;

constexpr auto &kAll = kImplementations;
constexpr int kCount = static_cast<int>(std::size(kAll));

// The portable reference: every processor runs it.
int reference_index() {
    for (int i = 0; i < kCount; ++i)
        if (kAll[i] == &reference()) return i;
    return 0;
}

int find_supported(const char *name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < kCount; ++i)
        if (std::strcmp(kAll[i]->name, name) == 0) return runs_here(*kAll[i]) ? i : -1;
    return -1;
}

// The one named by QUORIX768_IMPL when this processor runs it; otherwise the
// preferred one of those the library may choose by itself (the constant-time
// ones) that this processor runs.
int choose_default() {
    const int forced = find_supported(environment::read_setting("QUORIX768_IMPL").taken());
    if (forced >= 0) return forced;
    int best = -1;
    for (int i = 0; i < kCount; ++i) {
        const Implementation &impl = *kAll[i];
        if (impl.chosen_by_default && runs_here(impl) &&
            (best < 0 || impl.preference > kAll[best]->preference))
            best = i;
    }
    return best >= 0 ? best : reference_index();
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

const Implementation &default_backend() { return *kAll[default_index()]; }

// The state's cells: the public header keeps them behind an opaque member of
// the same size and alignment, so that it need not declare the cell types.
static_assert(sizeof(quorix768_state::private_cells) == sizeof(state_4x4) &&
              alignof(quorix768_state) % alignof(state_4x4) == 0);

state_4x4 *cells_of(quorix768_state *s) { return reinterpret_cast<state_4x4 *>(s->private_cells); }
const state_4x4 *cells_of(const quorix768_state *s) {
    return reinterpret_cast<const state_4x4 *>(s->private_cells);
}

// Whether the `bytes` bytes of a length can be addressed at all: on a 32-bit
// processor a 64-bit length may name more than there is memory, and such a
// call is refused rather than read short.
constexpr bool addressable(uint64_t bytes) { return bytes <= SIZE_MAX; }

// A state records its implementation's index plus one, so that zero means
// no state at all: a wiped or zero-filled state (and any other value that
// names no implementation) runs nothing, where index 0 would silently run the
// first entry of the table, whichever that is.
constexpr uint32_t kNoImplementation = 0;

// The state's implementation, or null when it holds none.
const Implementation *backend_of(const quorix768_state *s) {
    const uint32_t i = s->private_implementation;
    if (i == kNoImplementation || i > static_cast<uint32_t>(kCount)) return nullptr;
    return kAll[i - 1];
}

void start(quorix768_state *s, int index) {
    std::memcpy(cells_of(s), Quorix_IV, sizeof(state_4x4));
    std::memset(s->private_buffer, 0, sizeof s->private_buffer);
    s->private_bits = 0;
    s->private_buffered = 0;
    s->private_implementation = static_cast<uint32_t>(index) + 1;
}

// How an update of `length` bytes goes in.  A full buffer is absorbed only
// when more bytes follow, because the last block is always completed by
// finish (it may have to carry the padding bit), so the buffer holds 0 to 64
// bytes: first `fill` bytes complete the buffer, which is then absorbed when
// `buffer_block` is set; then `blocks` whole blocks are absorbed in place;
// the last `rest` bytes wait in the buffer.
struct AppendPlan {
    std::size_t fill;
    bool buffer_block;
    uint64_t blocks;
    std::size_t rest;
};

AppendPlan plan_append(const quorix768_state *s, std::size_t length) {
    AppendPlan p{0, false, 0, 0};
    if (s->private_buffered != 0) {
        const std::size_t room = kBlockBytes - s->private_buffered;
        p.fill = length < room ? length : room;
        length -= p.fill;
        if (length == 0) return p;
        p.buffer_block = true;
    }
    if (length > kBlockBytes) p.blocks = (length - 1) / kBlockBytes;
    p.rest = length - static_cast<std::size_t>(p.blocks) * kBlockBytes;
    return p;
}

// The buffer's share of an update.
void fill_buffer(quorix768_state *s, const uint8_t *data, const AppendPlan &p) {
    std::memcpy(s->private_buffer + s->private_buffered, data, p.fill);
    s->private_buffered += static_cast<uint32_t>(p.fill);
}

// What is left after the blocks.
void keep_rest(quorix768_state *s, const uint8_t *data, const AppendPlan &p) {
    if (p.buffer_block) s->private_buffered = 0;
    std::memcpy(s->private_buffer + s->private_buffered, data + p.fill + p.blocks * kBlockBytes,
                p.rest);
    s->private_buffered += static_cast<uint32_t>(p.rest);
}

// Appends `length` bytes.
void append(quorix768_state *s, const uint8_t *data, std::size_t length) {
    if (length == 0) return;
    const Implementation &b = *backend_of(s);  // may_append() checked it
    const AppendPlan p = plan_append(s, length);
    fill_buffer(s, data, p);
    if (p.buffer_block) b.absorb_blocks(cells_of(s), s->private_buffer, 1);
    if (p.blocks != 0) b.absorb_blocks(cells_of(s), data + p.fill, p.blocks);
    keep_rest(s, data, p);
}

// append() for bytes that may lie inside *s itself (a caller hashing its own
// state, or a struct that holds it): they change while the state is updated,
// so that part is read from a snapshot taken before anything is written.
// Bytes before and after the state cannot change and are read in place, so
// the digest is that of the bytes as they were when the call began.
void append_from_anywhere(quorix768_state *s, const uint8_t *data, std::size_t length) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data), end = begin + length;
    const auto low = reinterpret_cast<std::uintptr_t>(s), high = low + sizeof *s;
    if (end <= low || high <= begin) return append(s, data, length);
    quorix768_state snapshot = *s;
    const std::uintptr_t from = begin > low ? begin : low, to = end < high ? end : high;
    const auto *inside = reinterpret_cast<const uint8_t *>(&snapshot) + (from - low);
    append(s, data, from - begin);
    append(s, inside, to - from);
    append(s, data + (to - begin), end - to);
    wipe(&snapshot, sizeof snapshot);
}

// The checks every update shares: a null pointer with a length, a state that
// holds no implementation, an update after a partial byte, and a total length
// past 2^64 - 1 bits.
bool may_append(const quorix768_state *s, const void *data, uint64_t bits) {
    if (s == nullptr || data == nullptr || backend_of(s) == nullptr) return false;
    if (s->private_bits % 8 != 0) return false;
    return bits <= UINT64_MAX - s->private_bits;
}

// The longest message the copy-free one-shot calls take: the copying form
// fails beyond it because its byte count plus its slack cannot be allocated.
constexpr uint64_t kMaxOneShotBits = UINT64_MAX - 8;

// While update_many checks its list, each listed state carries this bit in
// its buffered count (0 to 64 in every initialised state): meeting it again
// means a state listed twice.  Linear in the count and without memory of its
// own; every mark is cleared before the call goes on or returns.
constexpr uint32_t kListed = 1u << 31;

bool may_append_many(size_t count, quorix768_state *const states[], const void *const data[],
                     size_t bytes) {
    size_t marked = 0;
    bool ok = true;
    for (; marked < count; ++marked) {
        quorix768_state *s = states[marked];
        if (s == nullptr || backend_of(s) == nullptr || (s->private_buffered & kListed) != 0 ||
            (bytes != 0 && !may_append(s, data[marked], static_cast<uint64_t>(bytes) * 8))) {
            ok = false;
            break;
        }
        s->private_buffered |= kListed;
    }
    for (size_t i = 0; i < marked; ++i) states[i]->private_buffered &= ~kListed;
    return ok;
}

// Jobs handed to an implementation's lanes per run, from the stack.
constexpr size_t kJobsPerRun = 64;

// Absorbs, for each of the n states whose `make_job(k, job)` returns true,
// the blocks that job names: the states of each implementation go through
// its scheduler together.
template <class MakeJob>
void absorb_many(quorix768_state *const *states, size_t n, MakeJob &&make_job) {
    LaneJob jobs[kJobsPerRun];
    for (int i = 0; i < kCount; ++i) {
        const Implementation &impl = *kAll[i];
        size_t queued = 0;
        for (size_t k = 0; k < n; ++k)
            if (backend_of(states[k]) == &impl && make_job(k, jobs[queued])) ++queued;
        if (queued != 0) impl.run_lanes(jobs, queued);
    }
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
    if (bytes == 0) return s == nullptr || backend_of(s) == nullptr ? -1 : 0;
    if (static_cast<uint64_t>(bytes) > UINT64_MAX / 8 ||
        !may_append(s, data, static_cast<uint64_t>(bytes) * 8))
        return -1;
    append_from_anywhere(s, static_cast<const uint8_t *>(data), bytes);
    s->private_bits += static_cast<uint64_t>(bytes) * 8;
    return 0;
}

QUORIX_API int quorix768_update_bits(quorix768_state *s, const void *data, uint64_t bits) {
    if (bits == 0) return s == nullptr || backend_of(s) == nullptr ? -1 : 0;
    if (!may_append(s, data, bits) || !addressable(message_bytes(bits))) return -1;
    // The partial byte, if any, goes in with its unused bits; finish clears
    // them when it writes the padding bit.
    append_from_anywhere(s, static_cast<const uint8_t *>(data),
                         static_cast<std::size_t>(message_bytes(bits)));
    s->private_bits += bits;
    return 0;
}

QUORIX_API int quorix768_final(const quorix768_state *s, unsigned char digest[96]) {
    if (s == nullptr || digest == nullptr) return -1;
    const Implementation *impl = backend_of(s);
    if (impl == nullptr) return -1;
    state_4x4 cells = *cells_of(s);  // final leaves the state as it was
    impl->finish(&cells, s->private_buffer, s->private_buffered, s->private_bits, digest);
    wipe(&cells, sizeof cells);
    clear_hash_frames();
    return 0;
}

QUORIX_API void quorix768_wipe(quorix768_state *s) {
    if (s != nullptr) wipe(s, sizeof *s);
}

QUORIX_API int quorix768_hash(const void *data, size_t bytes, unsigned char digest[96]) {
    if (digest == nullptr || (data == nullptr && bytes != 0)) return -1;
    if (static_cast<uint64_t>(bytes) > kMaxOneShotBits / 8) return -1;
    state_4x4 work;
    default_backend().quorix_768(static_cast<const uint8_t *>(data),
                                 static_cast<uint64_t>(bytes) * 8, digest, &work);
    wipe(&work, sizeof work);
    return 0;
}

// Every byte is looked at and the differences are gathered with OR, so the
// time depends on the length alone.  The volatile reads keep the compiler
// from turning the loop into one that stops at the first difference.
QUORIX_API int quorix768_verify(const void *a, const void *b, size_t bytes) {
    if (bytes == 0) return 0;
    if (a == nullptr || b == nullptr) return -1;
    const volatile uint8_t *x = static_cast<const volatile uint8_t *>(a);
    const volatile uint8_t *y = static_cast<const volatile uint8_t *>(b);
    uint8_t difference = 0;
    for (size_t i = 0; i < bytes; ++i) difference |= static_cast<uint8_t>(x[i] ^ y[i]);
    // 0 -> 0 and 1..255 -> -1, without a branch on the secret difference.
    return -static_cast<int>((static_cast<unsigned>(difference) + 0xFFu) >> 8);
}

QUORIX_API int quorix768_hash_many(size_t count, const void *const messages[],
                                   const uint64_t bits[],
                                   unsigned char digests[][QUORIX768_DIGEST_BYTES]) {
    if (count == 0) return 0;
    if (messages == nullptr || bits == nullptr || digests == nullptr) return -1;
    for (size_t i = 0; i < count; ++i)
        if ((messages[i] == nullptr && bits[i] != 0) || bits[i] > kMaxOneShotBits ||
            !addressable(message_bytes(bits[i])))
            return -1;
    const Implementation &impl = default_backend();
    LaneJob jobs[kJobsPerRun];
    for (size_t first = 0; first < count; first += kJobsPerRun) {
        const size_t n = count - first < kJobsPerRun ? count - first : kJobsPerRun;
        for (size_t k = 0; k < n; ++k)
            jobs[k] = {static_cast<const uint8_t *>(messages[first + k]), bits[first + k], 0,
                       nullptr, digests[first + k]};
        impl.run_lanes(jobs, n);
    }
    return 0;
}

QUORIX_API int quorix768_update_many(size_t count, quorix768_state *const states[],
                                     const void *const data[], size_t bytes) {
    if (count == 0) return 0;
    if (states == nullptr || data == nullptr) return -1;
    if (static_cast<uint64_t>(bytes) > UINT64_MAX / 8) return -1;
    if (!may_append_many(count, states, data, bytes)) return -1;
    if (bytes == 0) return 0;
    for (size_t first = 0; first < count; first += kJobsPerRun) {
        const size_t n = count - first < kJobsPerRun ? count - first : kJobsPerRun;
        quorix768_state *const *s = states + first;
        const uint8_t *const *d = reinterpret_cast<const uint8_t *const *>(data + first);
        AppendPlan plans[kJobsPerRun];
        for (size_t k = 0; k < n; ++k) {
            plans[k] = plan_append(s[k], bytes);
            fill_buffer(s[k], d[k], plans[k]);
        }
        // The completed buffers, then the whole blocks in place: a state's
        // two parts go through separate runs, in order.
        absorb_many(s, n, [&](size_t k, LaneJob &job) {
            job = {s[k]->private_buffer, 0, 1, cells_of(s[k]), nullptr};
            return plans[k].buffer_block;
        });
        absorb_many(s, n, [&](size_t k, LaneJob &job) {
            job = {d[k] + plans[k].fill, 0, plans[k].blocks, cells_of(s[k]), nullptr};
            return plans[k].blocks != 0;
        });
        for (size_t k = 0; k < n; ++k) {
            keep_rest(s[k], d[k], plans[k]);
            s[k]->private_bits += static_cast<uint64_t>(bytes) * 8;
        }
    }
    return 0;
}

QUORIX_API uint64_t quorix768_bit_length(const quorix768_state *s) {
    return s == nullptr ? 0 : s->private_bits;
}

QUORIX_API const char *quorix768_implementation(void) { return default_backend().name; }

QUORIX_API int quorix768_lanes(void) { return default_backend().lanes; }

QUORIX_API int quorix768_supported(const char *name) { return find_supported(name) >= 0; }

QUORIX_API const char *quorix768_version(void) { return QUORIX768_VERSION_STRING; }

// The one-shot calls read the caller's bytes in place and allocate nothing.
// CryptHash itself is the package's shared dispatcher (crypt_hash_shim.cpp).
QUORIX_API int CryptHash_768(const unsigned char *message, uint64_t bitlen, unsigned char *digest) {
    if (bitlen > kMaxOneShotBits || digest == nullptr) return -1;
    if (message != nullptr && !addressable(message_bytes(bitlen))) return -1;
    if (message == nullptr && bitlen != 0) {
        // A null message stands for bitlen zero bits: stream them from a
        // block of zeros instead of reading the caller's memory.
        static const uint8_t zeros[4096] = {};
        quorix768_state s;
        quorix768_init(&s);
        for (uint64_t left = bitlen; left != 0;) {
            const uint64_t chunk = left < 8 * sizeof zeros ? left : 8 * sizeof zeros;
            append(&s, zeros, static_cast<std::size_t>(message_bytes(chunk)));
            s.private_bits += chunk;
            left -= chunk;
        }
        return quorix768_final(&s, digest);
    }
    state_4x4 work;
    default_backend().quorix_768(message, bitlen, digest, &work);
    wipe(&work, sizeof work);
    return 0;
}

QUORIX_API void Quorix_768(const unsigned char *prepared, uint64_t bitlen, unsigned char *digest,
                           state_4x4 *state) {
    default_backend().quorix_768(prepared, bitlen, digest, state);
}

}  // extern "C"
