// The KAT record writers and the four KAT suites.  Every suite seeds its own
// generator from its name, so each file is the same in every run and every
// build, whichever other suites ran before it.
//
// A suite writes its file under a temporary name and gives it the final name
// only once it is complete (kat_file.hpp): a file under a final name is
// always whole.  A failed suite removes its temporary file and leaves an older
// file of the final name as it was.
//
// kat_auto, built on the library, computes some digests on a second core
// ahead of the records that need them (QUORIX_KAT_AHEAD); the records
// themselves are written by the same code in every build.
#include "test/kat_generator/KAT_CryptHash.hpp"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "quorix/crypt_hash.h"
#ifdef QUORIX_KAT_AHEAD
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

#include "quorix/quorix768.h"
#include "test/kat_generator/kat_ahead.hpp"
#endif
#include "test/kat_generator/drng.hpp"
#include "test/kat_generator/kat_file.hpp"
#include "test/kat_generator/kat_progress.hpp"

namespace {

// Error messages name this source path and fixed line numbers: they are part
// of the message text and identical in every build.
constexpr char kSourcePath[] = "test/kat_generator/KAT_CryptHash.c";

constexpr int kDigestBits = QUORIX_768_DIGEST_BITS;
constexpr std::size_t kDigestBytes = QUORIX_768_DIGEST_BYTES;
constexpr std::size_t kSeedBytes = 64;
constexpr std::size_t kSuiteNameChars = 8;  // "KAT_2_12": the seed is this, eight times
constexpr std::size_t kExcerptBytes = 8;

void fprint_hex(FILE *file, const uint8_t *bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) std::fprintf(file, "%02X", bytes[i]);
}

}  // namespace

extern "C" void fprint_message_full(FILE *file, const uint8_t *message, uint64_t bitlen) {
    std::fprintf(file, "Msg_Len = %llu\n", static_cast<unsigned long long>(bitlen));
    std::fputs("Msg = ", file);
    const uint64_t whole = bitlen / 8;
    fprint_hex(file, message, whole);
    const unsigned r = static_cast<unsigned>(bitlen % 8);
    if (r != 0) std::fprintf(file, "%02X", message[whole] & (0xFF << (8 - r)) & 0xFF);
    std::fputc('\n', file);
}

namespace {

// The partial message part from the excerpt itself: the first and the last
// eight whole bytes of the message.
void print_message_excerpt(FILE *file, uint64_t bitlen, const uint8_t *seed,
                           const uint8_t first[kExcerptBytes], const uint8_t last[kExcerptBytes]) {
    std::fprintf(file, "Msg_Len = %llu\n", static_cast<unsigned long long>(bitlen));
    std::fputs("Msg_Seed = ", file);
    if (seed != nullptr) fprint_hex(file, seed, kSeedBytes);
    std::fputc('\n', file);
    std::fputs("Msg_Exp = ", file);
    fprint_hex(file, first, kExcerptBytes);
    std::fputs(" .... ", file);
    fprint_hex(file, last, kExcerptBytes);
    std::fputc('\n', file);
}

}  // namespace

extern "C" void fprint_message_partial(FILE *file, const uint8_t *message, uint64_t bitlen,
                                       const uint8_t *seed) {
    print_message_excerpt(file, bitlen, seed, message, message + bitlen / 8 - kExcerptBytes);
}

extern "C" void fprint_digest(FILE *file, const uint8_t *digest) {
    std::fprintf(file, "Dst_Len = %d\n", kDigestBits);
    std::fputs("Dst = ", file);
    if (digest != nullptr) fprint_hex(file, digest, kDigestBytes);
    std::fputc('\n', file);
}

extern "C" int create_directory(const char *name) {
    if (mkdir(name, 0755) == 0) return 0;
    // The name exists: good enough if it can be reached.  A regular file of
    // that name passes here and makes the open fail later.
    if (errno == EEXIST) return access(name, F_OK) == 0 ? 0 : -1;
    return -1;
}

namespace {

// The line numbers that one suite prints in its messages.
struct SuiteLines {
    int folder, open, message_alloc, save_alloc, digest_alloc, close;
};

// What a suite's records need; all of it is owned by run_suite.
struct SuiteRun {
    FILE *file;
    const char *file_name;  // without the folder
    const uint8_t *seed;
    SM3_DRNG_State *state;
    uint8_t *message;
    uint8_t *save;  // KAT_Loop only
    uint8_t *digest;
};

struct Suite {
    const char *file_prefix;  // its first eight characters are the suite name
    SuiteLines lines;
    std::size_t message_bytes;
    std::size_t save_bytes;  // 0: no save area
    bool zero_filled;        // buffers cleared at allocation
    int (*write_records)(const SuiteRun &run);
    uint64_t progress_units;  // the work that write_records reports as done
};

void print_file_error(const char *file_name, int line) {
    std::fprintf(stderr, "\nERROR: Generate \"%s\" failed at %s, line %d. \n", file_name,
                 kSourcePath, line);
}

void print_allocation_error(int line) {
    std::fprintf(stderr, "\nERROR: Memory allocation failed at %s, line %d. \n", kSourcePath, line);
}

// Prints the hash message for the `CryptHash` call of `line`; returns -3.
int hash_failure(const SuiteRun &run, int line) {
    quorix::kat::progress_pause();
    std::fprintf(stderr,
                 "\nERROR: \"CryptHash()\" returns a non-zero value when generating \"%s\" at %s, "
                 "line %d. \n",
                 run.file_name, kSourcePath, line);
    return -3;
}

// digest <- CryptHash(message); false after printing the hash message.
bool hash_message(const SuiteRun &run, uint64_t bits, int line) {
    if (CryptHash(kDigestBits, run.message, bits, run.digest) == 0) return true;
    hash_failure(run, line);
    return false;
}

void write_digest_part(const SuiteRun &run) {
    fprint_digest(run.file, run.digest);
    std::fputc('\n', run.file);
}

uint8_t *allocate(std::size_t bytes, bool zero_filled, int line) {
    void *p = zero_filled ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (p == nullptr) print_allocation_error(line);
    return static_cast<uint8_t *>(p);
}

// The 64-byte seed of a suite: its name, the first eight characters of its
// file name, eight times.
void suite_seed(const char *file_prefix, uint8_t seed[kSeedBytes]) {
    for (std::size_t k = 0; k < kSeedBytes; k += kSuiteNameChars)
        std::memcpy(seed + k, file_prefix, kSuiteNameChars);
}

// ---------------------------------------------------------------------------
// Records

constexpr int kLine2_12Hash = 305;

constexpr uint64_t kMaxBits2_12 = 4096;

// Lengths 0 to 4096 bits, request i + 1 of the generator for length i.
// Progress: records.
int records_2_12(const SuiteRun &run) {
    for (uint64_t bits = 0; bits <= kMaxBits2_12; ++bits) {
        std::memset(run.message, 0, kMaxBits2_12 / 8);
        get_random_number(run.state, run.message, bits);
        fprint_message_full(run.file, run.message, bits);
        if (!hash_message(run, bits, kLine2_12Hash)) return -3;
        write_digest_part(run);
        quorix::kat::progress_set(bits + 1);
    }
    return 0;
}

constexpr uint64_t kBits2_23 = uint64_t{1} << 23;
constexpr uint64_t kBits2_33 = uint64_t{1} << 33;
constexpr int kLines2_23Hash[3] = {385, 399, 414};
constexpr int kLines2_33Hash[3] = {493, 507, 522};

// The messages of a large suite in the order of their records: all zero,
// all one, then random.
constexpr int kLargeMessages = 3;
constexpr uint8_t kConstantFill[2] = {0x00, 0xFF};
constexpr int kRandomMessage = 2;

constexpr uint64_t kLoopBits = 8192;
constexpr std::size_t kLoopBytes = kLoopBits / 8;
constexpr long kLoopIterations = 1000000;
constexpr int kLineLoopHash = 606;

// The chain of KAT_Loop from the message in `message`: digest <- its hash,
// then a million times rotate the message left by 768 bits, XOR the last
// digest into its start and hash it again.  `report`(hashes done) is called
// after each hash and returns false to stop the chain there.
enum class Chain { complete, hash_failed, stopped };

// One step of the chain: the message rotated left by 768 bits (through
// `save`), the last digest XORed into its start.
void next_chain_message(uint8_t *message, uint8_t *save, const uint8_t *digest) {
    std::memcpy(save, message, kDigestBytes);
    std::memmove(message, message + kDigestBytes, kLoopBytes - kDigestBytes);
    std::memcpy(message + kLoopBytes - kDigestBytes, save, kDigestBytes);
    for (std::size_t j = 0; j < kDigestBytes; ++j) message[j] ^= digest[j];
}

template <class Report>
Chain hash_chain(uint8_t *message, uint8_t *save, uint8_t *digest, Report report) {
    if (CryptHash(kDigestBits, message, kLoopBits, digest) != 0) return Chain::hash_failed;
    for (long i = 0; i < kLoopIterations; ++i) {
        next_chain_message(message, save, digest);
        if (CryptHash(kDigestBits, message, kLoopBits, digest) != 0) return Chain::hash_failed;
        if (!report(static_cast<uint64_t>(i) + 2)) return Chain::stopped;
    }
    return Chain::complete;
}

// The chain of a suite run on this thread: progress shown, never stopped.
Chain hash_chain_here(const SuiteRun &run) {
    return hash_chain(run.message, run.save, run.digest, [](uint64_t done) {
        quorix::kat::progress_set(done);
        return true;
    });
}

// Where the digests come from: each build has one LargeDigests (the digests
// of a large suite's messages) and one loop_chain (the chain of KAT_Loop).

#ifndef QUORIX_KAT_AHEAD

// Each message is made in the suite's buffer and hashed when its record is
// due.  Progress: message bytes generated and hashed, four times the buffer
// in all.
class LargeDigests {
public:
    LargeDigests(const SuiteRun &run, uint64_t bits) : run_(run), bits_(bits) {}

    // Message k in the buffer and its digest in run.digest; false when its
    // hash failed.
    bool digest(int k) {
        const std::size_t bytes = static_cast<std::size_t>(bits_ / 8);
        if (k == kRandomMessage) {
            // A request of whole bytes writes every byte of the buffer: no
            // need to clear it first.
            get_random_number(run_.state, run_.message, bits_);
            quorix::kat::progress_set(done_ += bytes);
        } else {
            std::memset(run_.message, kConstantFill[k], bytes);
        }
        const bool hashed = CryptHash(kDigestBits, run_.message, bits_, run_.digest) == 0;
        quorix::kat::progress_set(done_ += bytes);
        return hashed;
    }

private:
    const SuiteRun &run_;
    uint64_t bits_;
    uint64_t done_ = 0;
};

// Every hash of the chain is checked: a failed one would leave a stale
// digest in the chain.  Progress: hashes.
Chain loop_chain(const SuiteRun &run) { return hash_chain_here(run); }

#else  // QUORIX_KAT_AHEAD

// kat_auto, built on the library, hashes a large suite's three messages side
// by side through the library's many-message call, which runs them in lanes
// of one chain of instructions where the processor has them: the all-zero
// and all-one messages are streamed from a constant block, the random one
// from the buffer as it is generated.  A helper thread generates the random
// message in parts ahead of the hashing (this thread makes a part itself
// when it catches up).  When KAT_Loop runs after KAT_2_33, its chain takes a
// fourth lane beside KAT_2_33's messages: still one serial chain, each of
// its 1 KiB hashes going side by side with the next KiB of the others.
// Without KAT_2_33 the chain is a job that the helper of kat_ahead.hpp does
// ahead.  The records then take the results, with the same messages and
// results where a hash fails.

constexpr char kLoopFilePrefix[] = "KAT_Loop_";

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
    quorix::kat::AheadJob job{[this](auto stop) { return compute(stop); }};

    // The suite's initial message in `initial`; false when the generator
    // could not be instantiated.
    bool generate() {
        uint8_t seed[kSeedBytes];
        suite_seed(kLoopFilePrefix, seed);
        SM3_DRNG_State state;
        generated = quorix::kat::init_random_number_quietly(&state, seed, kSeedBytes) == 0;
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

LoopChain g_loop_chain;

// The random message of a large suite (2^33 bits at most), one request of
// the suite's generator made in parts by a helper thread and by this thread,
// each part by whoever claims it first.  The parts are claimed in order, so
// the helper stays ahead of the hashing and this thread only makes a part
// when it caught up.
class RandomParts {
public:
    static constexpr uint64_t kPartBytes = uint64_t{1} << 20;
    static constexpr uint64_t kMaxParts = kBits2_33 / 8 / kPartBytes;  // nothing allocated

    // `made`: bytes made so far, for progress.
    RandomParts(SM3_DRNG_State *state, uint8_t *message, uint64_t bits, std::atomic<uint64_t> &made)
        : state_(state),
          message_(message),
          bits_(bits),
          bytes_(bits / 8 + (bits % 8 != 0)),
          parts_((bytes_ + kPartBytes - 1) / kPartBytes),
          made_(made) {
        try {
            helper_ = std::thread([this] {
                while (make_next()) {
                }
            });
        } catch (const std::system_error &) {
            // No second thread: this one makes every part.
        }
    }

    // Every part made, and the request ended as get_random_number ends it.
    ~RandomParts() {
        ready_until(bytes_);
        if (helper_.joinable()) helper_.join();
        quorix::kat::end_random_request(state_, message_, bits_);
    }
    RandomParts(const RandomParts &) = delete;
    RandomParts &operator=(const RandomParts &) = delete;

    // Returns once bytes [0, end) of the message are in the buffer.
    void ready_until(uint64_t end) {
        const uint64_t needed = (end + kPartBytes - 1) / kPartBytes;
        while (ready_ < needed) {
            if (done_[ready_].load(std::memory_order_acquire))
                ++ready_;
            else if (!make_next())
                done_[ready_].wait(false, std::memory_order_acquire);
        }
    }

private:
    // Claims the next part nobody has claimed and makes it; false when none
    // is left.
    bool make_next() {
        const uint64_t k = next_.fetch_add(1, std::memory_order_relaxed);
        if (k >= parts_) return false;
        const uint64_t offset = k * kPartBytes;
        const uint64_t bytes = bytes_ - offset < kPartBytes ? bytes_ - offset : kPartBytes;
        quorix::kat::get_random_part(state_, offset, message_ + offset, bytes);
        made_.fetch_add(bytes, std::memory_order_relaxed);
        done_[k].store(true, std::memory_order_release);
        done_[k].notify_all();
        return true;
    }

    SM3_DRNG_State *state_;
    uint8_t *message_;
    uint64_t bits_, bytes_, parts_;
    std::atomic<bool> done_[kMaxParts] = {};
    std::atomic<uint64_t> &made_;
    std::atomic<uint64_t> next_{0};
    uint64_t ready_ = 0;  // parts 0 to ready_ - 1 are known to be made
    std::thread helper_;
};

static_assert(RandomParts::kPartBytes % 32 == 0, "parts start on the generator's blocks");

// The data of one step of the lanes, per message: the two constant ones
// from a block of their byte.
constexpr std::size_t kStepBytes = std::size_t{64} << 10;
static_assert(kLoopBytes <= kStepBytes);
static_assert(kBits2_33 / 8 / kLoopBytes >= kLoopIterations + 1,
              "the chain's hashes fit beside KAT_2_33's messages");

// A hint that the buffer of a large message be backed by huge pages where
// the system gives them on request: a gibibyte in pages of 4 KiB costs a
// quarter of a million page faults, more than a second of system time.
void ask_for_huge_pages(uint8_t *buffer, uint64_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    // Refused or not, the buffer works the same.
    if (begin < end) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// This thread hashes the three messages in lanes as the random one is
// generated (with the chain of KAT_Loop in a fourth lane when it is wanted
// and KAT_2_33 runs); the records then take the results.  Progress: message
// bytes generated and hashed, four times the buffer in all.
class LargeDigests {
public:
    LargeDigests(const SuiteRun &run, uint64_t bits) : run_(run) {
        const uint64_t bytes = bits / 8;
        ask_for_huge_pages(run.message, bytes);
        quorix::kat::progress_follow(&bytes_made_);
        RandomParts random(run.state, run.message, bits, bytes_made_);

        alignas(64) static uint8_t constant[2][kStepBytes];
        quorix768_state state[kLargeMessages + 1];
        quorix768_state *states[kLargeMessages + 1];
        const void *data[kLargeMessages + 1];
        for (int k = 0; k < kLargeMessages + 1; ++k) states[k] = &state[k];
        for (int k = 0; k < kLargeMessages; ++k) quorix768_init(&state[k]);
        for (int k = 0; k < 2; ++k) {
            std::memset(constant[k], kConstantFill[k], kStepBytes);
            data[k] = constant[k];
        }

        bool hashed = true;
        uint64_t pos = 0;
        if (bits == kBits2_33 && g_loop_chain.wanted_in_lanes && g_loop_chain.generate())
            pos = chain_in_lanes(random, states, data, hashed);
        while (hashed && pos < bytes) {
            const uint64_t step = bytes - pos < kStepBytes ? bytes - pos : kStepBytes;
            random.ready_until(pos + step);
            data[kRandomMessage] = run.message + pos;
            hashed = quorix768_update_many(kLargeMessages, states, data, step) == 0;
            pos += step;
            quorix::kat::progress_set(kLargeMessages * pos);
        }
        for (int k = 0; k < kLargeMessages; ++k)
            hashed_[k] = hashed && quorix768_final(&state[k], digest_[k]) == 0;
    }

    // The digest of message k in run.digest (the random message is in the
    // buffer); false when its hash failed.
    bool digest(int k) {
        std::memcpy(run_.digest, digest_[k], kDigestBytes);
        return hashed_[k];
    }

private:
    // The chain of KAT_Loop, each of its hashes in lanes with the next KiB
    // of the three messages.  Returns the bytes of them hashed.
    uint64_t chain_in_lanes(RandomParts &random, quorix768_state *const *states, const void **data,
                            bool &hashed) {
        LoopChain &chain = g_loop_chain;
        uint8_t message[kLoopBytes], save[kDigestBytes];
        std::memcpy(message, chain.initial, kLoopBytes);
        data[kLargeMessages] = message;
        uint64_t pos = 0;
        chain.result = Chain::complete;
        for (long i = -1; i < kLoopIterations; ++i) {
            if (i >= 0) next_chain_message(message, save, chain.digest);
            random.ready_until(pos + kLoopBytes);
            data[kRandomMessage] = run_.message + pos;
            quorix768_init(states[kLargeMessages]);
            hashed = quorix768_update_many(kLargeMessages + 1, states, data, kLoopBytes) == 0;
            if (!hashed) {
                chain.result = Chain::hash_failed;
                break;
            }
            pos += kLoopBytes;  // the three messages are this far, whatever the chain does
            if (quorix768_final(states[kLargeMessages], chain.digest) != 0) {
                chain.result = Chain::hash_failed;
                break;
            }
            chain.hashes_done.store(static_cast<uint64_t>(i + 2), std::memory_order_relaxed);
            quorix::kat::progress_set(kLargeMessages * pos);
        }
        chain.in_lanes = true;
        return pos;
    }

    const SuiteRun &run_;
    std::atomic<uint64_t> bytes_made_{0};  // progress of the generator
    bool hashed_[kLargeMessages];
    uint8_t digest_[kLargeMessages][kDigestBytes];
};

// The chain's result when it started from the suite's message (it always
// does, unless its generator could not be instantiated), otherwise the chain
// computed here.  Progress: hashes.
Chain loop_chain(const SuiteRun &run) {
    quorix::kat::progress_follow(&g_loop_chain.hashes_done);
    g_loop_chain.job.get();
    quorix::kat::progress_follow(nullptr);
    if (!g_loop_chain.generated || std::memcmp(g_loop_chain.initial, run.message, kLoopBytes) != 0)
        return hash_chain_here(run);
    std::memcpy(run.digest, g_loop_chain.digest, kDigestBytes);
    return g_loop_chain.result;
}

#endif  // QUORIX_KAT_AHEAD

// Three messages of `bits` bits, whose first and last eight bytes are
// written (the random one in the buffer of exactly bits / 8 bytes).
int records_large(const SuiteRun &run, uint64_t bits, const int hash_lines[kLargeMessages]) {
    LargeDigests digests(run, bits);
    for (int k = 0; k < kLargeMessages; ++k) {
        const bool hashed = digests.digest(k);
        if (k == kRandomMessage) {
            fprint_message_partial(run.file, run.message, bits, run.seed);
        } else {
            uint8_t excerpt[kExcerptBytes];
            std::memset(excerpt, kConstantFill[k], sizeof excerpt);
            print_message_excerpt(run.file, bits, nullptr, excerpt, excerpt);
        }
        if (!hashed) return hash_failure(run, hash_lines[k]);
        write_digest_part(run);
    }
    return 0;
}

int records_2_23(const SuiteRun &run) { return records_large(run, kBits2_23, kLines2_23Hash); }
int records_2_33(const SuiteRun &run) { return records_large(run, kBits2_33, kLines2_33Hash); }

// One random message, then the chain; only the initial message and the
// final digest are written.
int records_loop(const SuiteRun &run) {
    get_random_number(run.state, run.message, kLoopBits);
    fprint_message_full(run.file, run.message, kLoopBits);
    if (loop_chain(run) != Chain::complete) return hash_failure(run, kLineLoopHash);
    write_digest_part(run);
    return 0;
}

// ---------------------------------------------------------------------------
// Suites

constexpr Suite kSuite2_12{
    "KAT_2_12_", {263, 270, 283, 0, 291, 320}, 512, 0, true, records_2_12, kMaxBits2_12 + 1};
constexpr Suite kSuite2_23{"KAT_2_23_",  {346, 353, 366, 0, 374, 428}, kBits2_23 / 8, 0, true,
                           records_2_23, 4 * (kBits2_23 / 8)};
constexpr Suite kSuite2_33{"KAT_2_33_",  {454, 461, 474, 0, 482, 536}, kBits2_33 / 8, 0, true,
                           records_2_33, 4 * (kBits2_33 / 8)};
constexpr Suite kSuiteLoop{"KAT_Loop_",
                           {563, 570, 583, 590, 597, 632},
                           kLoopBytes,
                           kDigestBytes,
                           false,
                           records_loop,
                           kLoopIterations + 1};

constexpr const Suite *kSuites[] = {&kSuite2_12, &kSuite2_23, &kSuite2_33, &kSuiteLoop};
constexpr std::size_t kSuiteCount = sizeof kSuites / sizeof kSuites[0];

using FileName = char[96];

void suite_file_name(const Suite &suite, FileName &file_name) {
    std::snprintf(file_name, sizeof file_name, "%s%s.txt", suite.file_prefix, kKatInstanceName);
}

// Temporary files in the folder that an interrupted run left behind, of any
// suite: removed unless a run that is still going holds them.
void remove_abandoned_temporaries() {
    FileName names[kSuiteCount];
    const char *name_list[kSuiteCount];
    for (std::size_t i = 0; i < kSuiteCount; ++i) {
        suite_file_name(*kSuites[i], names[i]);
        name_list[i] = names[i];
    }
    quorix::kat::remove_abandoned_temporaries(kKatFolder, name_list, kSuiteCount);
}

// The frame shared by the suites: folder, file, seed, buffers, generator,
// records, release.  A file is reported as written only when every write
// reached it and it is under its final name.
int run_suite(const Suite &suite) {
    FileName file_name;
    suite_file_name(suite, file_name);
    char path[128];
    std::snprintf(path, sizeof path, "%s/%s", kKatFolder, file_name);

    if (create_directory(kKatFolder) != 0) {
        std::fprintf(stderr, "\nERROR: Generate folder \"%s\" failed at %s, line %d. \n",
                     kKatFolder, kSourcePath, suite.lines.folder);
        return -1;
    }
    remove_abandoned_temporaries();
    quorix::kat::TemporaryFile temp;
    if (!quorix::kat::open_temporary(kKatFolder, file_name, temp)) {
        print_file_error(file_name, suite.lines.open);
        return -1;
    }

    uint8_t seed[kSeedBytes];
    suite_seed(suite.file_prefix, seed);

    int result = -2;
    uint8_t *message = allocate(suite.message_bytes, suite.zero_filled, suite.lines.message_alloc);
    uint8_t *save = nullptr;
    uint8_t *digest = nullptr;
    if (message != nullptr && suite.save_bytes != 0)
        save = allocate(suite.save_bytes, suite.zero_filled, suite.lines.save_alloc);
    if (message != nullptr && (suite.save_bytes == 0 || save != nullptr))
        digest = allocate(kDigestBytes, suite.zero_filled, suite.lines.digest_alloc);
    if (digest != nullptr) {
        SM3_DRNG_State state;
        // A generator that could not be instantiated (already reported) would
        // only produce messages that are not the known ones.
        if (init_random_number(&state, seed, kSeedBytes) == 0) {
            const SuiteRun run{temp.stream, file_name, seed, &state, message, save, digest};
            const std::string_view suite_name(file_name, kSuiteNameChars);
            quorix::kat::progress_suite_begin(suite_name, suite.progress_units);
            result = suite.write_records(run);
            quorix::kat::progress_suite_end();
        }
    }
    std::free(digest);
    std::free(save);
    std::free(message);

    if (!quorix::kat::finish_temporary(temp, path, result == 0)) {
        print_file_error(file_name, suite.lines.close);
        return -1;
    }
    if (result == 0) quorix::kat::progress_file_written(file_name);
    return result;
}

}  // namespace

extern "C" int gen_KAT_2_12(void) { return run_suite(kSuite2_12); }
extern "C" int gen_KAT_2_23(void) { return run_suite(kSuite2_23); }
extern "C" int gen_KAT_2_33(void) { return run_suite(kSuite2_33); }
extern "C" int gen_KAT_Loop(void) { return run_suite(kSuiteLoop); }

#ifdef QUORIX_KAT_AHEAD
void quorix::kat::start_work_ahead(bool kat_2_33, bool kat_loop) {
    // The chain takes a lane beside KAT_2_33's messages when that suite runs
    // first; otherwise the helper runs it while the other suites work.
    g_loop_chain.wanted_in_lanes = kat_2_33 && kat_loop;
    if (kat_loop && !kat_2_33) ahead_start({&g_loop_chain.job});
}

void quorix::kat::stop_work_ahead() { ahead_stop(); }
#endif
