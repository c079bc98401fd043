// The KAT record writers and the four KAT suites.  Every suite seeds its own
// generator from its name, so each file is the same in every run and every
// build, whichever other suites ran before it.
//
// A suite writes its file under a temporary name in the folder and gives it
// the final name only once it is complete: a file under a final name is
// always whole.  A failed suite removes its temporary file and leaves an older
// file of the final name as it was; an interrupted one may leave a temporary
// file behind, never a truncated KAT file.
#include "test/kat_generator/KAT_CryptHash.hpp"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "quorix/crypt_hash.h"
#include "test/kat_generator/drng.hpp"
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

extern "C" void fprint_message_partial(FILE *file, const uint8_t *message, uint64_t bitlen,
                                       const uint8_t *seed) {
    std::fprintf(file, "Msg_Len = %llu\n", static_cast<unsigned long long>(bitlen));
    std::fputs("Msg_Seed = ", file);
    if (seed != nullptr) fprint_hex(file, seed, kSeedBytes);
    std::fputc('\n', file);
    std::fputs("Msg_Exp = ", file);
    fprint_hex(file, message, kExcerptBytes);
    std::fputs(" .... ", file);
    fprint_hex(file, message + bitlen / 8 - kExcerptBytes, kExcerptBytes);
    std::fputc('\n', file);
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

// digest <- CryptHash(message); false after printing the hash message.
bool hash_message(const SuiteRun &run, uint64_t bits, int line) {
    if (CryptHash(kDigestBits, run.message, bits, run.digest) == 0) return true;
    quorix::kat::progress_pause();
    std::fprintf(stderr,
                 "\nERROR: \"CryptHash()\" returns a non-zero value when generating \"%s\" at %s, "
                 "line %d. \n",
                 run.file_name, kSourcePath, line);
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

// Closes `file`; true when everything written to it reached the file.  The
// stream's error indicator counts as well as the close: after a failed
// buffered write the C library may drop the buffer, and the close then
// reports success although data was lost.
bool close_complete(FILE *file) {
    const bool write_failed = std::ferror(file) != 0;
    const bool close_failed = std::fclose(file) != 0;
    return !write_failed && !close_failed;
}

// Creates a temporary file for `file_name` in the folder, named
// .<file_name>.XXXXXX, and opens it for writing as fopen(..., "wb") would.
// Null on failure, with nothing left behind.
FILE *open_temporary(const char *file_name, char (&temp_path)[128]) {
    std::snprintf(temp_path, sizeof temp_path, "%s/.%s.XXXXXX", kKatFolder, file_name);
    const int fd = mkstemp(temp_path);
    if (fd < 0) return nullptr;
    // mkstemp makes the file private (0600); the finished file gets the mode
    // fopen would have given it.  A folder on a file system without modes
    // refuses the change, and the file then has that file system's mode, as
    // it would with fopen: not a reason to fail.
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    FILE *file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(temp_path);
    }
    return file;
}

// Finishes a suite's temporary file.  When the suite succeeded (`keep`) its
// data is made durable and the file takes its final name, replacing an older
// one; otherwise, or when any of that fails, the file is removed.  True when
// the close (and, when keeping, the rename) succeeded.
bool finish_file(FILE *file, const char *temp_path, const char *path, bool keep) {
    // fsync before the rename, so that after a crash the final name holds
    // the old file or the whole new one, never an empty one.
    bool ok = !keep || (std::fflush(file) == 0 && fsync(fileno(file)) == 0);
    ok = close_complete(file) && ok;
    if (ok && keep) ok = std::rename(temp_path, path) == 0;
    if (!ok || !keep) unlink(temp_path);
    return ok;
}

// The frame shared by the suites: folder, file, seed, buffers, generator,
// records, release.  A file is reported as written only when every write
// reached it and it is under its final name.
int run_suite(const Suite &suite) {
    char file_name[96];
    std::snprintf(file_name, sizeof file_name, "%s%s.txt", suite.file_prefix, kKatInstanceName);
    char path[128];
    std::snprintf(path, sizeof path, "%s/%s", kKatFolder, file_name);

    if (create_directory(kKatFolder) != 0) {
        std::fprintf(stderr, "\nERROR: Generate folder \"%s\" failed at %s, line %d. \n",
                     kKatFolder, kSourcePath, suite.lines.folder);
        return -1;
    }
    char temp_path[128];
    FILE *file = open_temporary(file_name, temp_path);
    if (file == nullptr) {
        print_file_error(file_name, suite.lines.open);
        return -1;
    }

    uint8_t seed[kSeedBytes];
    for (std::size_t k = 0; k < kSeedBytes; k += kSuiteNameChars)
        std::memcpy(seed + k, file_name, kSuiteNameChars);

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
            const SuiteRun run{file, file_name, seed, &state, message, save, digest};
            const std::string_view suite_name(file_name, kSuiteNameChars);
            quorix::kat::progress_suite_begin(suite_name, suite.progress_units);
            result = suite.write_records(run);
            quorix::kat::progress_suite_end();
        }
    }
    std::free(digest);
    std::free(save);
    std::free(message);

    if (!finish_file(file, temp_path, path, result == 0)) {
        print_file_error(file_name, suite.lines.close);
        return -1;
    }
    if (result == 0) quorix::kat::progress_file_written(file_name);
    return result;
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

// All zero, all one, then random: three messages of `bits` bits in a buffer
// of exactly bits / 8 bytes.  Progress: message bytes generated and hashed,
// four times the buffer in all.
int records_large(const SuiteRun &run, uint64_t bits, const int hash_lines[3]) {
    const std::size_t bytes = static_cast<std::size_t>(bits / 8);
    const struct {
        uint8_t fill;
        bool random;
    } kinds[3] = {{0x00, false}, {0xFF, false}, {0x00, true}};
    uint64_t done = 0;
    for (int k = 0; k < 3; ++k) {
        std::memset(run.message, kinds[k].fill, bytes);
        if (kinds[k].random) {
            get_random_number(run.state, run.message, bits);
            quorix::kat::progress_set(done += bytes);
        }
        fprint_message_partial(run.file, run.message, bits, kinds[k].random ? run.seed : nullptr);
        if (!hash_message(run, bits, hash_lines[k])) return -3;
        write_digest_part(run);
        quorix::kat::progress_set(done += bytes);
    }
    return 0;
}

constexpr uint64_t kBits2_23 = uint64_t{1} << 23;
constexpr uint64_t kBits2_33 = uint64_t{1} << 33;
constexpr int kLines2_23Hash[3] = {385, 399, 414};
constexpr int kLines2_33Hash[3] = {493, 507, 522};

int records_2_23(const SuiteRun &run) { return records_large(run, kBits2_23, kLines2_23Hash); }
int records_2_33(const SuiteRun &run) { return records_large(run, kBits2_33, kLines2_33Hash); }

constexpr uint64_t kLoopBits = 8192;
constexpr std::size_t kLoopBytes = kLoopBits / 8;
constexpr long kLoopIterations = 1000000;
constexpr int kLineLoopHash = 606;

// One random message, then a million times: rotate the message left by 768
// bits, XOR the last digest into its start and hash it again.  Only the
// initial message and the final digest are written.  Every hash of the chain
// is checked: a failed one would leave a stale digest in the chain.
// Progress: hashes.
int records_loop(const SuiteRun &run) {
    get_random_number(run.state, run.message, kLoopBits);
    fprint_message_full(run.file, run.message, kLoopBits);
    if (!hash_message(run, kLoopBits, kLineLoopHash)) return -3;
    for (long i = 0; i < kLoopIterations; ++i) {
        std::memcpy(run.save, run.message, kDigestBytes);
        std::memmove(run.message, run.message + kDigestBytes, kLoopBytes - kDigestBytes);
        std::memcpy(run.message + kLoopBytes - kDigestBytes, run.save, kDigestBytes);
        for (std::size_t j = 0; j < kDigestBytes; ++j) run.message[j] ^= run.digest[j];
        if (!hash_message(run, kLoopBits, kLineLoopHash)) return -3;
        quorix::kat::progress_set(static_cast<uint64_t>(i) + 2);
    }
    write_digest_part(run);
    return 0;
}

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

}  // namespace

extern "C" int gen_KAT_2_12(void) { return run_suite(kSuite2_12); }
extern "C" int gen_KAT_2_23(void) { return run_suite(kSuite2_23); }
extern "C" int gen_KAT_2_33(void) { return run_suite(kSuite2_33); }
extern "C" int gen_KAT_Loop(void) { return run_suite(kSuiteLoop); }

#ifdef QUORIX_KAT_TEST_HOOKS
#include "test/kat_generator/kat_test_hooks.hpp"

bool quorix::kat_test::close_complete(FILE *file) { return ::close_complete(file); }
#endif
