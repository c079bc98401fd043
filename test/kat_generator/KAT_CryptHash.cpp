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
#include <atomic>
#include <vector>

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

template <class Report>
Chain hash_chain(uint8_t *message, uint8_t *save, uint8_t *digest, Report report) {
    if (CryptHash(kDigestBits, message, kLoopBits, digest) != 0) return Chain::hash_failed;
    for (long i = 0; i < kLoopIterations; ++i) {
        std::memcpy(save, message, kDigestBytes);
        std::memmove(message, message + kDigestBytes, kLoopBytes - kDigestBytes);
        std::memcpy(message + kLoopBytes - kDigestBytes, save, kDigestBytes);
        for (std::size_t j = 0; j < kDigestBytes; ++j) message[j] ^= digest[j];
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

// kat_auto, built on the library, does the same work on two cores: the
// all-zero and all-one messages do not need the message buffer at all (they
// are streamed from a small block through the library's incremental
// interface), and the chain of KAT_Loop depends on nothing but its seed.
// All three are jobs that a helper thread does ahead while this thread
// generates and hashes the random messages; the records then take the
// results, with the same messages and results where a hash fails.

// The digest of a message of `bits` bits that all equal those of `fill`.
struct ConstantMessage {
    uint8_t fill;
    uint64_t bits;
    std::atomic<uint64_t> *bytes_hashed;  // progress, shared by a suite's two
    bool hashed;                          // false: a hash call failed
    uint8_t digest[kDigestBytes];
};

bool hash_constant(ConstantMessage &m, const std::atomic<bool> *stop) {
    constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
    static_assert(kBlockBytes % 64 == 0, "whole blocks of the hash");
    alignas(64) uint8_t block[kBlockBytes];
    std::memset(block, m.fill, sizeof block);
    quorix768_state state;
    quorix768_init(&state);
    bool hashed = true;
    for (uint64_t left = m.bits; left != 0;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
        const uint64_t bits = left < 8 * kBlockBytes ? left : 8 * kBlockBytes;
        hashed = quorix768_update_bits(&state, block, bits) == 0 && hashed;
        left -= bits;
        m.bytes_hashed->fetch_add(bits / 8, std::memory_order_relaxed);
    }
    m.hashed = quorix768_final(&state, m.digest) == 0 && hashed;
    return true;
}

struct ConstantMessages {
    std::atomic<uint64_t> bytes_hashed{0};
    ConstantMessage message[2];
    quorix::kat::AheadJob job[2];

    explicit ConstantMessages(uint64_t bits)
        : message{{kConstantFill[0], bits, &bytes_hashed, false, {}},
                  {kConstantFill[1], bits, &bytes_hashed, false, {}}},
          job{quorix::kat::AheadJob([this](auto stop) { return hash_constant(message[0], stop); }),
              quorix::kat::AheadJob(
                  [this](auto stop) { return hash_constant(message[1], stop); })} {}
};

ConstantMessages g_constants_2_23(kBits2_23);
ConstantMessages g_constants_2_33(kBits2_33);

// This thread generates the random message and hashes it while the helper
// hashes the constant ones; the records then take the results.  Progress:
// message bytes generated and hashed, four times the buffer in all.
class LargeDigests {
public:
    LargeDigests(const SuiteRun &run, uint64_t bits)
        : run_(run), constants_(bits == kBits2_23 ? g_constants_2_23 : g_constants_2_33) {
        const std::size_t bytes = static_cast<std::size_t>(bits / 8);
        quorix::kat::progress_follow(&constants_.bytes_hashed);
        // A request of whole bytes writes every byte of the buffer.
        get_random_number(run.state, run.message, bits);
        quorix::kat::progress_set(bytes);
        random_hashed_ = CryptHash(kDigestBits, run.message, bits, random_digest_) == 0;
        quorix::kat::progress_set(2 * bytes);
        for (quorix::kat::AheadJob &job : constants_.job) job.get();
    }

    // The digest of message k in run.digest (the random message is in the
    // buffer); false when its hash failed.
    bool digest(int k) {
        if (k == kRandomMessage) {
            std::memcpy(run_.digest, random_digest_, kDigestBytes);
            return random_hashed_;
        }
        std::memcpy(run_.digest, constants_.message[k].digest, kDigestBytes);
        return constants_.message[k].hashed;
    }

private:
    const SuiteRun &run_;
    ConstantMessages &constants_;
    bool random_hashed_;
    uint8_t random_digest_[kDigestBytes];
};

constexpr char kLoopFilePrefix[] = "KAT_Loop_";

// The chain of KAT_Loop from its own generator, instantiated like the
// suite's (quietly: only the suite reports its failures).
struct LoopChain {
    std::atomic<uint64_t> hashes_done{0};  // progress
    bool generated = false;                // false: the generator failed
    Chain result = Chain::stopped;
    uint8_t initial[kLoopBytes] = {};
    uint8_t digest[kDigestBytes] = {};
    quorix::kat::AheadJob job{[this](auto stop) { return compute(stop); }};

    bool compute(const std::atomic<bool> *stop) {
        uint8_t seed[kSeedBytes];
        suite_seed(kLoopFilePrefix, seed);
        SM3_DRNG_State state;
        generated = quorix::kat::init_random_number_quietly(&state, seed, kSeedBytes) == 0;
        if (!generated) return true;
        get_random_number(&state, initial, kLoopBits);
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

// The job's result when the job started from the suite's message (it always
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
void quorix::kat::start_work_ahead(bool kat_2_23, bool kat_2_33, bool kat_loop) {
    // This thread generates and hashes the random 2^33-bit message while the
    // helper hashes the all-zero one and then runs the chain; the all-one
    // message goes to whichever is free first, usually this thread.
    std::vector<AheadJob *> jobs;
    jobs.reserve(5);
    if (kat_2_23) {
        jobs.push_back(&g_constants_2_23.job[0]);
        jobs.push_back(&g_constants_2_23.job[1]);
    }
    if (kat_2_33) jobs.push_back(&g_constants_2_33.job[0]);
    if (kat_loop) jobs.push_back(&g_loop_chain.job);
    if (kat_2_33) jobs.push_back(&g_constants_2_33.job[1]);
    if (!jobs.empty()) ahead_start(jobs);
}

void quorix::kat::stop_work_ahead() { ahead_stop(); }
#endif
