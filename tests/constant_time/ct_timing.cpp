// ct_timing: a statistical timing test of the library on this processor, in
// the fixed-against-random style.  For each target, calls on one fixed
// secret input (all zero) and on fresh random ones are interleaved in a
// random order, each call timed with the cycle counter; Welch's t statistic
// compares the two classes' mean times.  |t| above 4.5 says, with
// overwhelming confidence, that the time depends on the secret.  Timings are
// cropped at several percentiles of a first batch (the long tail is the
// machine's noise: interrupts, other processes), each crop with its own t,
// and the largest |t| over the crops and the uncropped data is reported.
//
// A measurement program, run by hand: its figures depend on the processor
// and the load.  Targets: every implementation this processor runs (hashing
// a message of --bytes secret bytes through the streaming calls), the
// default implementation's HMAC (the key secret), quorix768_verify, and a
// control that must cross the threshold in the same run: a comparison that
// stops at the first differing byte (what memcmp does).
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quorix/quorix768.h"
#include "support/program_help.hpp"
#include "support/standard_descriptors.hpp"
#include "tools/bench_timing.hpp"

namespace {

using quorix::tools::bench::cycle_counter;

constexpr int kCrops = 10;          // cropping percentiles, 1 - 0.5^(k+1) of the first batch
constexpr double kThreshold = 4.5;  // |t| above it: the classes' times differ
constexpr std::size_t kBatch = 10000;

// Welford's running mean and variance of one class.
struct Moments {
    double n = 0, mean = 0, m2 = 0;
    void add(double x) {
        n += 1;
        const double d = x - mean;
        mean += d / n;
        m2 += d * (x - mean);
    }
};

// Welch's t between the two classes.
struct Welch {
    Moments cls[2];
    void add(int c, double x) { cls[c].add(x); }
    double t() const {
        if (cls[0].n < 2 || cls[1].n < 2) return 0;
        const double v0 = cls[0].m2 / (cls[0].n - 1), v1 = cls[1].m2 / (cls[1].n - 1);
        const double se = std::sqrt(v0 / cls[0].n + v1 / cls[1].n);
        return se > 0 ? (cls[0].mean - cls[1].mean) / se : 0;
    }
    uint64_t count() const { return static_cast<uint64_t>(cls[0].n + cls[1].n); }
};

// xorshift64*: the classes' order and the random inputs.  Not for secrets.
struct Random {
    uint64_t s;
    uint64_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 2685821657736338717ull;
    }
    void fill(uint8_t *p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(next() >> 56);
    }
};

// What one timed call does with its input of `bytes` bytes.
struct Target {
    std::string name;
    bool must_leak;  // the control
    // Sets up (outside the timing) for the input, then runs the timed call.
    void (*call)(const Target &, const uint8_t *input, std::size_t bytes);
    std::string implementation;
};

volatile int g_sink;

void hash_with(const Target &t, const uint8_t *input, std::size_t bytes) {
    quorix768_state s;
    unsigned char digest[QUORIX768_DIGEST_BYTES];
    if (quorix768_init_named(&s, t.implementation.c_str()) != 0 ||
        quorix768_update(&s, input, bytes) != 0 || quorix768_final(&s, digest) != 0)
        std::abort();
    g_sink = digest[0];
}

void hmac_keyed(const Target &, const uint8_t *input, std::size_t bytes) {
    static const unsigned char message[100] = {};
    unsigned char mac[QUORIX768_DIGEST_BYTES];
    if (quorix768_hmac(input, bytes, message, sizeof message, mac) != 0) std::abort();
    g_sink = mac[0];
}

// The secret is compared with a public expected value of all zeros, as a MAC
// with the expected one: the fixed class matches it entirely.
const uint8_t kZeros[4096] = {};

void verify_against_zeros(const Target &, const uint8_t *input, std::size_t bytes) {
    g_sink = quorix768_verify(input, kZeros, bytes);
}

// The control: stops at the first byte that differs.  The volatile reads
// keep the compiler from replacing the loop by a call or vector code whose
// timing it would then be measuring instead.
[[gnu::noinline]] int leaky_compare(const uint8_t *a, const uint8_t *b, std::size_t n) {
    const volatile uint8_t *va = a, *vb = b;
    for (std::size_t i = 0; i < n; ++i)
        if (va[i] != vb[i]) return -1;
    return 0;
}

void early_exit_compare(const Target &, const uint8_t *input, std::size_t bytes) {
    g_sink = leaky_compare(input, kZeros, bytes);
}

struct Result {
    double t_uncropped, t_max;
    uint64_t measurements;         // all of them
    uint64_t measurements_at_max;  // in the crop of the largest |t|
};

Result run(const Target &target, std::size_t bytes, uint64_t measurements, Random &rng) {
    std::vector<uint8_t> inputs(kBatch * bytes);
    std::vector<uint8_t> classes(kBatch);
    std::vector<uint64_t> times(kBatch);
    double crops[kCrops] = {};
    bool cropped = false;
    Welch all, crop[kCrops];

    for (uint64_t done = 0; done < measurements + kBatch;) {
        // Inputs first, outside the timing: class 0 the fixed input, class 1
        // a fresh random one, in the same buffer.
        for (std::size_t i = 0; i < kBatch; ++i) {
            classes[i] = static_cast<uint8_t>(rng.next() >> 63);
            uint8_t *in = inputs.data() + i * bytes;
            if (classes[i] == 0)
                std::memset(in, 0, bytes);
            else
                rng.fill(in, bytes);
        }
        for (std::size_t i = 0; i < kBatch; ++i) {
            const uint64_t t0 = cycle_counter();
            target.call(target, inputs.data() + i * bytes, bytes);
            const uint64_t t1 = cycle_counter();
            times[i] = t1 - t0;
        }
        if (!cropped) {
            // The first batch warms up and sets the crops; it is not counted.
            std::vector<uint64_t> sorted(times);
            std::sort(sorted.begin(), sorted.end());
            for (int k = 0; k < kCrops; ++k) {
                const double p = 1 - std::pow(0.5, k + 1);
                crops[k] = static_cast<double>(sorted[static_cast<std::size_t>(p * (kBatch - 1))]);
            }
            cropped = true;
            done += kBatch;
            continue;
        }
        for (std::size_t i = 0; i < kBatch; ++i) {
            const double x = static_cast<double>(times[i]);
            all.add(classes[i], x);
            for (int k = 0; k < kCrops; ++k)
                if (x < crops[k]) crop[k].add(classes[i], x);
        }
        done += kBatch;
    }
    Result r{all.t(), all.t(), all.count(), all.count()};
    for (const Welch &w : crop)
        if (std::fabs(w.t()) > std::fabs(r.t_max)) {
            r.t_max = w.t();
            r.measurements_at_max = w.count();
        }
    return r;
}

[[noreturn]] void usage_error(const char *what) {
    std::fprintf(stderr, "ct_timing: %s (see ct_timing --help)\n", what);
    std::exit(2);
}

uint64_t number(const char *option, const char *text) {
    char *end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (text[0] == '\0' || text[0] == '-' || *end != '\0' || errno != 0 || v == 0)
        usage_error((std::string(option) + " takes a positive number, not '" + text + "'").c_str());
    return v;
}

// The names of a comma-separated list.
std::vector<std::string> split_list(const std::string &list) {
    std::vector<std::string> names;
    for (std::size_t at = 0, end; at < list.size(); at = end + 1) {
        end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        names.push_back(list.substr(at, end - at));
    }
    return names;
}

}  // namespace

int main(int argc, char **argv) {
    static const quorix::support::ProgramHelp help{
        "ct_timing", "[--measurements N] [--bytes B] [--seed S] [target...]",
        "Times calls of the library on a fixed secret input (all zero) against random ones,\n"
        "interleaved at random, and prints Welch's t for each target: |t| > 4.5 means the\n"
        "time depends on the secret.  The largest |t| over the uncropped timings and ten\n"
        "crops (percentiles 50 to 99.9 of a first, uncounted batch) is the verdict.\n"
        "\n"
        "Targets (default: all that this processor runs):\n"
        "  <implementation>  hashing B secret bytes through the streaming calls\n"
        "  hmac              the default implementation's HMAC of 100 bytes, the key of\n"
        "                    B bytes secret\n"
        "  verify            quorix768_verify of B secret bytes against zeros\n"
        "  control           a comparison that stops at the first differing byte: it\n"
        "                    must be flagged, or the run shows nothing\n"
        "\n"
        "  --measurements N  timed calls per target (default 200000)\n"
        "  --bytes B         input size (default 96, at most 4096)\n"
        "  --seed S          the random order and inputs (default: from the clock)\n"
        "\n"
        "Exit status: 0 when every constant-time target stays below 4.5 and the control\n"
        "crosses it; 1 otherwise; 2 on wrong use.  ref and split use tables, so their t is\n"
        "shown but decides nothing.\n",
        2};
    if (!quorix::support::ensure_standard_descriptors(help.name)) return help.failure_status;
    if (const auto status = quorix::support::answer_help_or_version(argc, argv, help))
        return *status;

    uint64_t measurements = 200000, bytes = 96, seed = cycle_counter() | 1;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--measurements" || arg == "--bytes" || arg == "--seed") {
            if (i + 1 == argc) usage_error((arg + " needs a value").c_str());
            const uint64_t v = number(argv[i], argv[i + 1]);
            ++i;
            if (arg == "--measurements") measurements = v;
            if (arg == "--bytes") bytes = v;
            if (arg == "--seed") seed = v;
        } else if (!arg.empty() && arg[0] == '-') {
            usage_error(("unknown option " + arg).c_str());
        } else {
            names.push_back(arg);
        }
    }
    if (bytes > sizeof kZeros) usage_error("--bytes is at most 4096");

    std::vector<Target> targets;
    const bool all = names.empty();
    if (all) {
        // The build's implementations, in the library's table order.
        names = split_list(QUORIX_CT_TIMING_IMPLEMENTATIONS);
        names.insert(names.end(), {"hmac", "verify", "control"});
    }
    // The rows that are not constant-time (their tables are indexed by
    // secret bytes): their leaks are expected.
    const std::vector<std::string> table_driven = split_list(QUORIX_CT_TIMING_TABLE_DRIVEN);
    for (const std::string &n : names) {
        if (n == "hmac")
            targets.push_back({n, false, hmac_keyed, ""});
        else if (n == "verify")
            targets.push_back({n, false, verify_against_zeros, ""});
        else if (n == "control")
            targets.push_back({n, true, early_exit_compare, ""});
        else if (quorix768_supported(n.c_str()))
            targets.push_back({n, false, hash_with, n});
        else if (all)
            std::printf("%-9s not run: this processor cannot run it\n", n.c_str());
        else
            usage_error(("unknown target or one this processor cannot run: " + n).c_str());
    }

    std::printf("processor default: %s; %" PRIu64 " measurements per target of %" PRIu64
                " bytes; seed %" PRIu64 "\n",
                quorix768_implementation(), measurements, bytes, seed);
    std::printf("%-9s %12s %10s %10s %14s  %s\n", "target", "measured", "t", "max |t|",
                "in that crop", "verdict");
    Random rng{seed};
    int failures = 0;
    for (const Target &t : targets) {
        const Result r = run(t, bytes, measurements, rng);
        const bool leaks = std::fabs(r.t_max) > kThreshold;
        const bool expected = std::find(table_driven.begin(), table_driven.end(),
                                        t.implementation) != table_driven.end();
        const char *verdict = leaks         ? (t.must_leak ? "leaks, as the control must"
                                               : expected  ? "leaks (table lookups)"
                                                           : "LEAKS")
                              : t.must_leak ? "NOT FLAGGED: this run shows nothing"
                                            : "below 4.5";
        if (leaks != t.must_leak && !expected) ++failures;
        std::printf("%-9s %12" PRIu64 " %10.2f %10.2f %14" PRIu64 "  %s\n", t.name.c_str(),
                    r.measurements, r.t_uncropped, std::fabs(r.t_max), r.measurements_at_max,
                    verdict);
        std::fflush(stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "ct_timing: standard output: %s\n", std::strerror(errno));
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
