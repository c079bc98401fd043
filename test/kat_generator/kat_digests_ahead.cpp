// kat_auto's long computations, on the library, on two cores.
//
// A large suite's three messages are hashed side by side through the
// library's many-message call, which runs them in lanes of one chain of
// instructions where the processor has them.  On an AMD EPYC (Zen 5) with
// vaes, two lanes cost about 1.2 times one and four about 1.8 times one: on
// two cores, two messages on each thread finish well before four on one
// thread, so the messages go in pairs on two threads, both busy to the end.
// - The suite's thread hashes the all-zero and the all-one messages, from a
//   constant block each.  When KAT_Loop runs after KAT_2_33, the chain of
//   KAT_Loop takes the all-one message's place: still one serial chain, each
//   of its 1 KiB hashes beside the next KiB of the all-zero message.
// - A worker thread hashes the random message (and the all-one message when
//   the chain took its place) as the message is generated, in parts, into a
//   small ring: the message is never whole in memory, only its first and
//   last eight bytes are kept, in the suite's buffer, for its record.  The
//   suite's 1 GiB buffer is touched only there: no quarter of a million page
//   faults, and no huge pages to ask for.
// - Whichever thread is ahead generates the next parts of the message.
// Without KAT_2_33, the chain of KAT_Loop is a job that the helper of
// kat_ahead.hpp does ahead while the other suites run.  The records then take
// the results, with the same messages and results where a hash fails.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "quorix/quorix768.h"
#include "test/kat_generator/kat_ahead.hpp"
#include "test/kat_generator/kat_digests.hpp"
#include "test/kat_generator/kat_progress.hpp"

namespace quorix::kat {
namespace {

constexpr char kLoopFilePrefix[] = "KAT_Loop_";

// ---------------------------------------------------------------------------
// The work of the run

// The chain of KAT_Loop from its own generator, instantiated like the
// suite's (quietly: only the suite reports its failures).
struct LoopChain {
    std::atomic<uint64_t> hashes_done{0};  // progress
    bool generated = false;                // false: the generator failed
    bool in_lanes = false;                 // computed beside KAT_2_33's messages
    bool wanted_in_lanes = false;          // KAT_2_33 runs before the suite
    Chain result = Chain::stopped;
    uint8_t initial[kLoopBytes] = {};
    uint8_t digest[kDigestBytes] = {};
    AheadJob job{[this](const std::atomic<bool> *stop) { return compute(stop); }};

    // The suite's initial message in `initial`; false when the generator
    // could not be instantiated.
    bool generate() {
        uint8_t seed[kSeedBytes];
        suite_seed(kLoopFilePrefix, seed);
        SM3_DRNG_State state;
        generated = init_random_number_quietly(&state, seed, kSeedBytes) == 0;
        if (generated) get_random_number(&state, initial, kLoopBits);
        return generated;
    }

    bool compute(const std::atomic<bool> *stop) {
        if (in_lanes || !generate()) return true;
        uint8_t message[kLoopBytes], save[kDigestBytes];
        std::memcpy(message, initial, kLoopBytes);
        result = hash_chain(message, save, digest, [this, stop](uint64_t done) {
            hashes_done.store(done, std::memory_order_relaxed);
            return stop == nullptr || !stop->load(std::memory_order_relaxed);
        });
        return result != Chain::stopped;
    }
};

// What the suites share across a run: the suites are called one after
// another without arguments, and KAT_Loop takes the chain that KAT_2_33
// computed, or that the helper did ahead.  The one object of its kind.
struct WorkAhead {
    LoopChain chain;
    AheadHelper helper;
};

WorkAhead g_ahead;

// ---------------------------------------------------------------------------
// The random message in parts

// Bytes of each message per call of the many-message call, and the size of
// a part of the random message: large enough that a call costs nothing
// beside its hashing, small enough that the ring stays in the cache.
constexpr std::size_t kPartBytes = std::size_t{256} << 10;
constexpr uint64_t kRingParts = 16;
static_assert(kPartBytes % 32 == 0, "parts start on the generator's blocks");
static_assert(kLoopBytes <= kPartBytes);
static_assert(kBits2_33 / 8 / kLoopBytes >= kLoopIterations + 1,
              "the chain's hashes fit beside KAT_2_33's all-zero message");

struct WorkArea {
    uint8_t constant[2][kPartBytes];  // kConstantFill
    uint8_t ring[kRingParts][kPartBytes];
};

// The parts of one request of the generator: part k is made by whichever
// thread claims it first, into slot k % kRingParts, once the one consumer
// has released the part that slot held before.  The consumer takes the parts
// in order and makes a part itself when nobody has claimed it yet.
class RandomRing {
public:
    RandomRing(const SM3_DRNG_State *state, uint8_t (*slots)[kPartBytes], uint64_t bytes,
               std::atomic<uint64_t> &progress)
        : state_(state),
          slots_(slots),
          bytes_(bytes),
          parts_((bytes + kPartBytes - 1) / kPartBytes),
          progress_(progress) {}

    uint64_t parts() const { return parts_; }
    std::size_t part_bytes(uint64_t k) const {
        const uint64_t offset = k * kPartBytes;
        return static_cast<std::size_t>(bytes_ - offset < kPartBytes ? bytes_ - offset
                                                                     : kPartBytes);
    }

    // The consumer: part k, the one after the last released; waits while
    // another thread makes it.
    const uint8_t *acquire(uint64_t k) {
        std::atomic<uint64_t> &ready = ready_[k % kRingParts];
        for (;;) {
            if (ready.load(std::memory_order_acquire) == k + 1) return slots_[k % kRingParts];
            // Nothing to make: part k is claimed, and its maker announces it.
            if (!make_next(false))
                wait_for([&] { return ready.load(std::memory_order_acquire) == k + 1; });
        }
    }

    // The consumer is done with part k: its slot may take part k + kRingParts.
    void release(uint64_t k) {
        released_.store(k + 1, std::memory_order_release);
        announce();
    }

    // Parts the consumer is done with.
    uint64_t released() const { return released_.load(std::memory_order_acquire); }

    // Claims the next part nobody has claimed and makes it.  When the ring
    // is full, waits for a free slot if `wait`, otherwise returns false; false
    // as well when every part is claimed.
    bool make_next(bool wait) {
        uint64_t k = next_.load(std::memory_order_relaxed);
        for (;;) {
            if (k >= parts_) return false;
            const uint64_t free_until = released() + kRingParts;
            if (k >= free_until) {
                if (!wait) return false;
                wait_for([&] { return released() + kRingParts != free_until; });
                k = next_.load(std::memory_order_relaxed);
                continue;
            }
            if (next_.compare_exchange_weak(k, k + 1, std::memory_order_acquire,
                                            std::memory_order_relaxed))
                break;
        }
        const std::size_t bytes = part_bytes(k);
        get_random_part(state_, k * kPartBytes, slots_[k % kRingParts], bytes);
        progress_.fetch_add(bytes, std::memory_order_relaxed);
        ready_[k % kRingParts].store(k + 1, std::memory_order_release);
        announce();
        return true;
    }

private:
    // Waiting is rare (a thread caught up with the part another one is
    // making, or the ring is full at the end), so it goes through a lock and
    // a condition; every change that a waiter may wait for is announced under
    // the lock, so none is missed.  Not std::atomic::wait: with the C++
    // library of mingw-w64's gcc 12 it hung now and then (under wine).
    template <class Condition>
    void wait_for(Condition condition) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, condition);
    }
    void announce() {
        { std::lock_guard<std::mutex> lock(mutex_); }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const SM3_DRNG_State *state_;
    uint8_t (*slots_)[kPartBytes];
    uint64_t bytes_, parts_;
    std::atomic<uint64_t> &progress_;
    std::atomic<uint64_t> next_{0};                 // the next part to claim
    std::atomic<uint64_t> released_{0};             // parts 0 to released_ - 1 are consumed
    std::atomic<uint64_t> ready_[kRingParts] = {};  // k + 1: the slot holds part k
};

// ---------------------------------------------------------------------------
// The two threads of a large suite

// One large suite's run: the states of its three messages and of the chain,
// where the data come from, and who hashes what.
class LargeRun {
public:
    LargeRun(SM3_DRNG_State *state, uint8_t *message, uint64_t bits, WorkArea &area)
        : bytes_(bits / 8),
          message_(message),
          area_(area),
          ring_(state, area.ring, bytes_, progress_),
          chain_(bits == kBits2_33 && g_ahead.chain.wanted_in_lanes && g_ahead.chain.generate()) {
        for (int k = 0; k < 2; ++k) std::memset(area.constant[k], kConstantFill[k], kPartBytes);
        for (quorix768_state &s : state_) quorix768_init(&s);
    }

    // Both sides, the random one on a worker thread when one can be started;
    // true when every hash succeeded.
    bool run() {
        progress_follow(&progress_);
        std::thread worker;
        try {
            worker = std::thread([this] { random_side(); });
        } catch (const std::system_error &) {
            // One thread for both: the random side first, which makes every
            // part, so that the other one never waits for the ring.
            random_side();
        }
        constant_side();
        if (worker.joinable()) worker.join();
        progress_follow(nullptr);
        return hashed_[0] && hashed_[1];
    }

    bool digest(int k, uint8_t digest[kDigestBytes]) {
        return quorix768_final(&state_[k], digest) == 0;
    }

private:
    static constexpr int kZero = 0, kOne = 1;

    // The all-zero message, with the all-one one or the chain beside it;
    // makes parts of the random message whenever it is ahead of the worker.
    void constant_side() {
        uint64_t pos = 0;
        bool hashed = true;
        if (chain_) pos = chain_beside_zero(hashed);
        const int count = chain_ ? 1 : 2;
        quorix768_state *states[2] = {&state_[kZero], &state_[kOne]};
        const void *data[2] = {area_.constant[kZero], area_.constant[kOne]};
        while (hashed && pos < bytes_) {
            const std::size_t step =
                static_cast<std::size_t>(bytes_ - pos < kPartBytes ? bytes_ - pos : kPartBytes);
            hashed = quorix768_update_many(count, states, data, step) == 0;
            pos += step;
            progress_.fetch_add(count * step, std::memory_order_relaxed);
            help_if_ahead(pos);
        }
        // Done: whatever is left of the message to make.
        while (ring_.make_next(true)) {
        }
        hashed_[0] = hashed;
    }

    // The chain of KAT_Loop, each of its hashes in lanes with the next KiB of
    // the all-zero message.  Returns the bytes of it hashed.
    uint64_t chain_beside_zero(bool &hashed) {
        LoopChain &chain = g_ahead.chain;
        uint8_t message[kLoopBytes], save[kDigestBytes];
        std::memcpy(message, chain.initial, kLoopBytes);
        quorix768_state link;
        quorix768_state *states[2] = {&link, &state_[kZero]};
        const void *data[2] = {message, area_.constant[kZero]};
        uint64_t pos = 0;
        chain.result = Chain::complete;
        for (long i = -1; i < kLoopIterations; ++i) {
            if (i >= 0) next_chain_message(message, save, chain.digest);
            quorix768_init(&link);
            hashed = quorix768_update_many(2, states, data, kLoopBytes) == 0;
            if (hashed) pos += kLoopBytes;  // the all-zero message is this far
            if (!hashed || quorix768_final(&link, chain.digest) != 0) {
                chain.result = Chain::hash_failed;
                break;
            }
            chain.hashes_done.store(static_cast<uint64_t>(i + 2), std::memory_order_relaxed);
            if (i % 256 == 0) {
                progress_.fetch_add(256 * kLoopBytes, std::memory_order_relaxed);
                help_if_ahead(pos);
            }
        }
        chain.in_lanes = true;
        return pos;
    }

    // The worker hashes a message for each byte this side hashes: when this
    // side is further, it makes the next part of the random message.
    void help_if_ahead(uint64_t pos) {
        if (pos > ring_.released() * kPartBytes + kPartBytes) ring_.make_next(false);
    }

    // The random message as it is made, with the all-one one beside it when
    // the chain took that one's place.  Every part is taken, even after a
    // failed hash, so that the other side never waits for a slot.
    void random_side() {
        const int count = chain_ ? 2 : 1;
        quorix768_state *states[2] = {&state_[kRandomMessage], &state_[kOne]};
        const void *data[2] = {nullptr, area_.constant[kOne]};
        bool hashed = true;
        for (uint64_t k = 0; k < ring_.parts(); ++k) {
            const uint8_t *part = ring_.acquire(k);
            const std::size_t bytes = ring_.part_bytes(k);
            data[0] = part;
            if (hashed) hashed = quorix768_update_many(count, states, data, bytes) == 0;
            progress_.fetch_add(count * bytes, std::memory_order_relaxed);
            keep_excerpts(k, part, bytes);
            ring_.release(k);
        }
        hashed_[1] = hashed;
    }

    // The first and last eight bytes of the random message, at their places
    // in the suite's buffer.
    void keep_excerpts(uint64_t k, const uint8_t *part, std::size_t bytes) {
        constexpr std::size_t kExcerpt = 8;
        const uint64_t offset = k * kPartBytes;
        if (offset < kExcerpt) std::memcpy(message_, part, kExcerpt);
        if (offset + bytes + kExcerpt > bytes_) {
            const uint64_t from = bytes_ - kExcerpt > offset ? bytes_ - kExcerpt : offset;
            std::memcpy(message_ + from, part + (from - offset), offset + bytes - from);
        }
    }

    std::atomic<uint64_t> progress_{0};
    const uint64_t bytes_;
    uint8_t *message_;
    WorkArea &area_;
    RandomRing ring_;
    const bool chain_;  // KAT_Loop's chain goes beside the all-zero message
    quorix768_state state_[kLargeMessages];
    bool hashed_[2] = {false, false};
};

}  // namespace

void large_digests(SM3_DRNG_State *state, uint8_t *message, uint64_t bits, LargeDigests &out) {
    out.hashed = 0;
    // The work area is the hash's working memory: without it, the hash fails.
    auto *area = static_cast<WorkArea *>(std::malloc(sizeof(WorkArea)));
    if (area == nullptr) return;
    bool hashed;
    {
        LargeRun run(state, message, bits, *area);
        hashed = run.run();
        for (int k = 0; hashed && k < kLargeMessages; ++k)
            if (run.digest(k, out.digest[k])) out.hashed = k + 1;
    }
    std::free(area);
    // Every part is made: the request ends as get_random_number ends it.
    end_random_request(state, message, bits);
}

Chain loop_chain(uint8_t *message, uint8_t *save, uint8_t *digest) {
    // The chain's result when it started from the suite's message (it always
    // does, unless its generator could not be instantiated), otherwise the
    // chain computed here.
    LoopChain &chain = g_ahead.chain;
    progress_follow(&chain.hashes_done);
    chain.job.get();
    progress_follow(nullptr);
    if (chain.generated && std::memcmp(chain.initial, message, kLoopBytes) == 0) {
        std::memcpy(digest, chain.digest, kDigestBytes);
        return chain.result;
    }
    return hash_chain(message, save, digest, [](uint64_t done) {
        progress_set(done);
        return true;
    });
}

void work_ahead_begin(bool kat_2_33, bool kat_loop) {
    // The chain takes a lane beside KAT_2_33's messages when that suite runs
    // first; otherwise the helper runs it while the other suites work.
    g_ahead.chain.wanted_in_lanes = kat_2_33 && kat_loop;
    if (kat_loop && !kat_2_33) g_ahead.helper.start({&g_ahead.chain.job});
}

void work_ahead_end() { g_ahead.helper.stop(); }

}  // namespace quorix::kat
