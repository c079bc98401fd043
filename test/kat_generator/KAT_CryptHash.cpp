// The KAT record writers and the four KAT suites.  Every suite seeds its own
// generator from its name, so each file is the same in every run and every
// build, whichever other suites ran before it.
//
// A suite writes its file under a temporary name and gives it the final name
// only once it is complete (kat_platform.hpp): a file under a final name is
// always whole.  A failed suite removes its temporary file and leaves an older
// file of the final name as it was.
//
// The digests of the large messages and KAT_Loop's chain come from the
// program's digest source (kat_digests.hpp); the records are written by the
// same code in every build.
#include "test/kat_generator/KAT_CryptHash.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "support/platform.hpp"
#include "test/kat_generator/drng.hpp"
#include "test/kat_generator/kat_digests.hpp"
#include "test/kat_generator/kat_message_lines.hpp"
#include "test/kat_generator/kat_platform.hpp"
#include "test/kat_generator/kat_progress.hpp"

using namespace quorix::kat;

namespace {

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
    if (quorix::support::platform::make_directory(name) == 0) return 0;
    // The name exists: good enough if it can be reached.  A regular file of
    // that name passes here and makes the open fail later.
    return errno == EEXIST && quorix::support::platform::name_exists(name) ? 0 : -1;
}

namespace {

// What a suite's records need; all of it is owned by run_suite.
struct SuiteRun {
    const SuiteMessageLines &lines;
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
    SuiteMessageLines lines;
    std::size_t message_bytes;
    std::size_t save_bytes;  // 0: no save area
    bool zero_filled;        // buffers cleared at allocation
    int (*write_records)(const SuiteRun &run);
    uint64_t progress_units;  // the work that write_records reports as done
};

void print_file_error(const char *file_name, int line) {
    std::fprintf(stderr, "\nERROR: Generate \"%s\" failed at %s, line %d. \n", file_name,
                 kSuitesSource, line);
}

void print_allocation_error(int line) {
    std::fprintf(stderr, "\nERROR: Memory allocation failed at %s, line %d. \n", kSuitesSource,
                 line);
}

// Prints the hash message for the `CryptHash` call of `line`; returns -3.
int hash_failure(const SuiteRun &run, int line) {
    progress_pause();
    std::fprintf(stderr,
                 "\nERROR: \"CryptHash()\" returns a non-zero value when generating \"%s\" at %s, "
                 "line %d. \n",
                 run.file_name, kSuitesSource, line);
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

// ---------------------------------------------------------------------------
// Records

constexpr uint64_t kMaxBits2_12 = 4096;

// Lengths 0 to 4096 bits, request i + 1 of the generator for length i.
// Progress: records.
int records_2_12(const SuiteRun &run) {
    for (uint64_t bits = 0; bits <= kMaxBits2_12; ++bits) {
        std::memset(run.message, 0, kMaxBits2_12 / 8);
        get_random_number(run.state, run.message, bits);
        fprint_message_full(run.file, run.message, bits);
        if (!hash_message(run, bits, run.lines.hash[0])) return -3;
        write_digest_part(run);
        progress_set(bits + 1);
    }
    return 0;
}

// Three messages of `bits` bits, whose first and last eight bytes are
// written (the random one in the buffer of exactly bits / 8 bytes).
int records_large(const SuiteRun &run, uint64_t bits) {
    LargeDigests digests;
    large_digests(run.state, run.message, bits, digests);
    for (int k = 0; k < kLargeMessages; ++k) {
        if (k == kRandomMessage) {
            fprint_message_partial(run.file, run.message, bits, run.seed);
        } else {
            uint8_t excerpt[kExcerptBytes];
            std::memset(excerpt, kConstantFill[k], sizeof excerpt);
            print_message_excerpt(run.file, bits, nullptr, excerpt, excerpt);
        }
        if (k >= digests.hashed) return hash_failure(run, run.lines.hash[k]);
        std::memcpy(run.digest, digests.digest[k], kDigestBytes);
        write_digest_part(run);
    }
    return 0;
}

int records_2_23(const SuiteRun &run) { return records_large(run, kBits2_23); }
int records_2_33(const SuiteRun &run) { return records_large(run, kBits2_33); }

// One random message, then the chain; only the initial message and the
// final digest are written.
int records_loop(const SuiteRun &run) {
    get_random_number(run.state, run.message, kLoopBits);
    fprint_message_full(run.file, run.message, kLoopBits);
    if (loop_chain(run.message, run.save, run.digest) != Chain::complete)
        return hash_failure(run, run.lines.hash[0]);
    write_digest_part(run);
    return 0;
}

// ---------------------------------------------------------------------------
// Suites

constexpr Suite kSuite2_12{"KAT_2_12_", kLines2_12, 512, 0, true, records_2_12, kMaxBits2_12 + 1};
constexpr Suite kSuite2_23{"KAT_2_23_", kLines2_23,   kBits2_23 / 8,      0,
                           true,        records_2_23, 4 * (kBits2_23 / 8)};
constexpr Suite kSuite2_33{"KAT_2_33_", kLines2_33,   kBits2_33 / 8,      0,
                           true,        records_2_33, 4 * (kBits2_33 / 8)};
constexpr Suite kSuiteLoop{"KAT_Loop_", kLinesLoop,   kLoopBytes,         kDigestBytes,
                           false,       records_loop, kLoopIterations + 1};

constexpr const Suite *kSuites[] = {&kSuite2_12, &kSuite2_23, &kSuite2_33, &kSuiteLoop};
constexpr std::size_t kSuiteCount = sizeof kSuites / sizeof kSuites[0];

using FileName = char[96];

void suite_file_name(const Suite &suite, FileName &file_name) {
    std::snprintf(file_name, sizeof file_name, "%s%s.txt", suite.file_prefix, kKatInstanceName);
}

// Temporary files in the folder that an interrupted run left behind, of any
// suite: removed unless a run that is still going holds them.
void remove_abandoned_suite_temporaries() {
    FileName names[kSuiteCount];
    const char *name_list[kSuiteCount];
    for (std::size_t i = 0; i < kSuiteCount; ++i) {
        suite_file_name(*kSuites[i], names[i]);
        name_list[i] = names[i];
    }
    remove_abandoned_temporaries(kKatFolder, name_list, kSuiteCount);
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
                     kKatFolder, kSuitesSource, suite.lines.folder);
        return -1;
    }
    remove_abandoned_suite_temporaries();
    TemporaryFile temp;
    if (!open_temporary(kKatFolder, file_name, temp)) {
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
            const SuiteRun run{suite.lines, temp.stream, file_name, seed,
                               &state,      message,     save,      digest};
            const std::string_view suite_name(file_name, kSuiteNameChars);
            progress_suite_begin(suite_name, suite.progress_units);
            result = suite.write_records(run);
            progress_suite_end();
        }
    }
    std::free(digest);
    std::free(save);
    std::free(message);

    if (!finish_temporary(temp, path, result == 0)) {
        print_file_error(file_name, suite.lines.close);
        return -1;
    }
    if (result == 0) progress_file_written(file_name);
    return result;
}

}  // namespace

extern "C" int gen_KAT_2_12(void) { return run_suite(kSuite2_12); }
extern "C" int gen_KAT_2_23(void) { return run_suite(kSuite2_23); }
extern "C" int gen_KAT_2_33(void) { return run_suite(kSuite2_33); }
extern "C" int gen_KAT_Loop(void) { return run_suite(kSuiteLoop); }
