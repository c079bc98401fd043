// bench_compare: every Quorix_768 implementation this processor can run,
// the default one also hashing two and four messages at a time
// (quorix768_hash_many), next to OpenSSL's SHA-512, SHA3-512, BLAKE2b-512
// and SM3, timed alike in one run.  Same buffer, sizes and timing as bench
// (tools/bench_timing.hpp); prints CSV on standard output:
//   name,size_bytes,round,reps,ns_per_byte,tsc_per_byte,path
// where path names the calls a row times (the library's streaming calls,
// not the CryptHash that bench times).  For each size and each round every
// contender is measured once, in turn, so that a drifting core clock hits
// all of them alike.
#include <openssl/evp.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/quorix768.h"
#include "support/program_help.hpp"
#include "support/standard_descriptors.hpp"
#include "tools/bench_timing.hpp"

#ifndef QUORIX_LIBRARY_IMPLEMENTATIONS
#error "QUORIX_LIBRARY_IMPLEMENTATIONS: the library's implementations, comma-separated"
#endif

namespace {

namespace bench = quorix::tools::bench;

constexpr const char *kProgram = "bench_compare";
constexpr int kFailStatus = 2;

// OpenSSL's digests: the name in the CSV (as `openssl dgst` spells them) and
// the name to fetch.
struct Peer {
    const char *name;
    const char *fetch;
};
constexpr Peer kPeers[] = {
    {"sha512", "SHA2-512"},
    {"sha3-512", "SHA3-512"},
    {"blake2b512", "BLAKE2B-512"},
    {"sm3", "SM3"},
};

// Messages at a time through quorix768_hash_many, on the default
// implementation: its lines are named quorix768-IMPL-xN.
constexpr std::size_t kManyCounts[] = {2, 4};
constexpr std::size_t kMaxMany = 4;

struct Contender {
    std::string name;
    quorix768_state started{};  // Quorix_768: a state just started on the implementation
    std::size_t many = 0;       // Quorix_768 through hash_many: messages per call
    EVP_MD *md = nullptr;       // a peer: its digest and a context reused by every message
    EVP_MD_CTX *ctx = nullptr;
};

constexpr quorix::support::ProgramHelp kHelp{
    kProgram, "[--rounds N] [--target-ns NS]",
    "Times every Quorix_768 implementation of this build that the processor runs,\n"
    "  " QUORIX_LIBRARY_IMPLEMENTATIONS
    "\n"
    "the default one also on 2 and 4 messages at a time (lines quorix768-IMPL-x2\n"
    "and -x4), and OpenSSL's SHA-512, SHA3-512, BLAKE2b-512 and SM3 on messages of\n"
    "32 to 65536 bytes, and prints CSV on standard output:\n"
    "  name,size_bytes,round,reps,ns_per_byte,tsc_per_byte,path\n"
    "ns_per_byte is processor time per byte, tsc_per_byte " QUORIX_CYCLE_COUNTER
    " ticks\n"
    "per byte with two decimals (of all the messages of a call, for -xN; bench_IMPL\n"
    "rounds them to whole ticks).  A tick is not a core cycle: the counter runs at a\n"
    "fixed rate while the core's clock changes with load.  path is what a row times:\n"
    "  streaming  a copy of a state started on the implementation, quorix768_update\n"
    "             and quorix768_final (bench_IMPL times CryptHash, which copies the\n"
    "             message first: on short messages the two differ)\n"
    "  hash_many  quorix768_hash_many on the default implementation\n"
    "  evp        OpenSSL's EVP_DigestInit_ex2, EVP_DigestUpdate and\n"
    "             EVP_DigestFinal_ex on a context reused for every message\n"
    "Every contender is measured once per size and round, in turn; quote the\n"
    "median of the rounds.\n"
    "  --rounds N      rounds per size, 1 to 1000 (default 3)\n"
    "  --target-ns NS  processor time aimed at by one measurement's\n"
    "                  calibration, in ns, 0 to 1e12 (default 2e8)\n"
    "Exit status: 0 after a complete run, 2 on a usage error or a failure.\n",
    kFailStatus};

// What a contender's rows time (the path column).
const char *path_of(const Contender &c) {
    if (c.many != 0) return "hash_many";
    return c.md == nullptr ? "streaming" : "evp";
}

[[noreturn]] void usage_error(const std::string &message) {
    std::fprintf(stderr, "%s: %s (see --help)\n", kProgram, message.c_str());
    std::exit(kFailStatus);
}

// A number in [lo, hi] from the whole of `text`, or a usage error.
double parse_number(const char *option, const char *text, double lo, double hi, bool whole,
                    const char *expected) {
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi ||
        (whole && v != std::floor(v)))
        usage_error(std::string(option) + " needs " + expected + ", not '" + text + "'");
    return v;
}

// The Quorix_768 implementations this processor runs, then the peers
// OpenSSL offers; what is left out is said on standard error.
std::vector<Contender> contenders() {
    std::vector<Contender> all;
    const std::string_view names = QUORIX_LIBRARY_IMPLEMENTATIONS;
    for (std::size_t at = 0; at <= names.size();) {
        std::size_t comma = names.find(',', at);
        if (comma == std::string_view::npos) comma = names.size();
        Contender c;
        const std::string impl(names.substr(at, comma - at));
        at = comma + 1;
        if (impl.empty()) continue;
        c.name = "quorix768-" + impl;
        if (!quorix768_supported(impl.c_str()) ||
            quorix768_init_named(&c.started, impl.c_str()) != 0) {
            std::fprintf(stderr, "%s: left out Quorix_768 %s: this processor cannot run it\n",
                         kProgram, impl.c_str());
            continue;
        }
        all.push_back(c);
    }
    const char *default_impl = quorix768_implementation();
    for (const std::size_t many : kManyCounts) {
        Contender c;
        c.name = "quorix768-" + std::string(default_impl) + "-x" + std::to_string(many);
        c.many = many;
        all.push_back(c);
    }
    for (const Peer &p : kPeers) {
        Contender c;
        c.name = p.name;
        c.md = EVP_MD_fetch(nullptr, p.fetch, nullptr);
        c.ctx = c.md != nullptr ? EVP_MD_CTX_new() : nullptr;
        if (c.ctx == nullptr) {
            std::fprintf(stderr, "%s: left out %s: this OpenSSL does not offer it\n", kProgram,
                         p.fetch);
            EVP_MD_free(c.md);
            continue;
        }
        all.push_back(c);
    }
    return all;
}

// One call, as a caller of each API hashes: Quorix_768 one message of
// `size` bytes from a copy of the started state (a state is a plain value),
// or `many` consecutive messages of `size` bytes in one hash_many call; a
// peer one message through its reused context.  Returns false when the call
// reports failure.
bool hash_once(const Contender &c, const uint8_t *msg, uint32_t size,
               uint8_t (*digest)[QUORIX768_DIGEST_BYTES]) {
    if (c.many != 0) {
        const void *messages[kMaxMany];
        uint64_t bits[kMaxMany];
        for (std::size_t i = 0; i < c.many; ++i) {
            messages[i] = msg + i * size;
            bits[i] = uint64_t{size} * 8;
        }
        return quorix768_hash_many(c.many, messages, bits, digest) == 0;
    }
    if (c.md == nullptr) {
        quorix768_state s = c.started;
        return quorix768_update(&s, msg, size) == 0 && quorix768_final(&s, digest[0]) == 0;
    }
    return EVP_DigestInit_ex2(c.ctx, c.md, nullptr) == 1 &&
           EVP_DigestUpdate(c.ctx, msg, size) == 1 &&
           EVP_DigestFinal_ex(c.ctx, digest[0], nullptr) == 1;
}

// The timed loops call the same code but leave its result alone: every
// contender is checked once before any timing.
bench::Measurement measure(const Contender &c, const uint8_t *msg, uint32_t size, double target,
                           uint8_t (*digest)[QUORIX768_DIGEST_BYTES]) {
    return bench::measure(
        [&](uint64_t reps) {
            for (uint64_t i = 0; i < reps; ++i) hash_once(c, msg, size, digest);
        },
        target);
}

bool output_failed() { return std::ferror(stdout) != 0; }

}  // namespace

int main(int argc, char **argv) {
    if (!quorix::support::ensure_standard_descriptors(kProgram)) return kFailStatus;
    quorix::support::platform::binary_standard_streams();
    uint32_t rounds = 3;
    double target = 2e8;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            // Anywhere on the line: answered as if it came first.
            char help[] = "--help";
            char *question[] = {argv[0], arg == "--version" ? argv[i] : help};
            return *quorix::support::answer_help_or_version(2, question, kHelp);
        }
        const bool is_rounds = arg == "--rounds", is_target = arg == "--target-ns";
        if (!is_rounds && !is_target) usage_error("unknown argument '" + std::string(arg) + "'");
        if (i + 1 == argc) usage_error(std::string(arg) + " needs a value");
        const char *value = argv[++i];
        if (is_rounds)
            rounds = static_cast<uint32_t>(
                parse_number("--rounds", value, 1, 1000, true, "a whole number from 1 to 1000"));
        else
            target = parse_number("--target-ns", value, 0, 1e12, false, "a number from 0 to 1e12");
    }

    uint8_t *buf = bench::new_message_buffer();
    if (buf == nullptr) {
        std::fprintf(stderr, "%s: cannot allocate the %zu-byte message buffer\n", kProgram,
                     bench::kBufferBytes);
        return kFailStatus;
    }
    std::vector<Contender> all = contenders();
    static_assert(EVP_MAX_MD_SIZE <= QUORIX768_DIGEST_BYTES);
    static_assert(kMaxMany * 65536 <= bench::kBufferBytes, "the messages of a call in the buffer");
    uint8_t digest[kMaxMany][QUORIX768_DIGEST_BYTES];
    int status = 0;
    for (const Contender &c : all)
        if (!hash_once(c, buf, bench::kSizes[0], digest)) {
            std::fprintf(stderr, "%s: %s failed to hash a test message\n", kProgram,
                         c.name.c_str());
            status = kFailStatus;
        }

    // A row per line, so that a long run can be watched through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (status == 0) std::puts("name,size_bytes,round,reps,ns_per_byte,tsc_per_byte,path");
    for (uint32_t size : bench::kSizes) {
        for (uint32_t round = 1; round <= rounds && status == 0; ++round) {
            for (const Contender &c : all) {
                const bench::Measurement m = measure(c, buf, size, target, digest);
                const double bytes =
                    static_cast<double>(m.reps) * size * static_cast<double>(c.many ? c.many : 1);
                std::printf("%s,%u,%u,%llu,%.4f,%.2f,%s\n", c.name.c_str(), size, round,
                            static_cast<unsigned long long>(m.reps), m.ns / bytes,
                            static_cast<double>(m.tsc) / bytes, path_of(c));
                if (output_failed()) {
                    status = kFailStatus;
                    break;
                }
            }
        }
    }

    for (Contender &c : all) {
        EVP_MD_CTX_free(c.ctx);
        EVP_MD_free(c.md);
    }
    std::free(buf);
    if (std::fflush(stdout) != 0 || output_failed()) {
        std::fprintf(stderr, "%s: cannot write the output: %s\n", kProgram,
                     errno != 0 ? std::strerror(errno) : "write error");
        return kFailStatus;
    }
    return status;
}
