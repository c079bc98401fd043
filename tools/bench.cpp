// Benchmark: times CryptHash on eight message sizes and prints CSV rows
//   impl,size_bytes,round,reps,ns_per_byte,tsc_per_byte
// Arguments: [label] [rounds] [target time in ns], or --help / --version.
// Exit status 0 after a complete run, 2 when the buffer cannot be allocated
// or the output could not be written.
#include <x86intrin.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "quorix/crypt_hash.h"
#include "tools/bench_rounds.hpp"
#include "tools/program_help.hpp"
#include "tools/test_pattern.hpp"

namespace {

constexpr std::size_t kBufferBytes = 1u << 20;
constexpr uint32_t sizes[] = {32, 128, 512, 1024, 4096, 8192, 16384, 65536};
constexpr uint64_t kMaxDoublingReps = 1u << 26;

constexpr quorix::tools::ProgramHelp kHelp{
    "bench_" QUORIX_IMPLEMENTATION_NAME, "[LABEL [ROUNDS [TARGET_NS]]]",
    "Times CryptHash of the \"" QUORIX_IMPLEMENTATION_NAME
    "\" implementation on messages of 32 to 65536 bytes\n"
    "and prints one CSV row per size and round after the header\n"
    "  impl,size_bytes,round,reps,ns_per_byte,tsc_per_byte\n"
    "(processor nanoseconds and time-stamp-counter ticks per message byte).\n"
    "  LABEL      the first column of every row (default impl)\n"
    "  ROUNDS     measurements per size (default 3; 0 prints the header only)\n"
    "  TARGET_NS  processor time in nanoseconds that sets the batch size: a batch\n"
    "             doubles until it takes a quarter of it (default 2e8)\n"
    "Exit status: 0 after a complete run, 2 when the message buffer cannot be\n"
    "allocated or the output cannot be written.\n",
    2};

// Processor time used by the process, in nanoseconds.
double now_ns() { return static_cast<double>(clock()) * 1000.0; }

void hash_n(uint64_t reps, const uint8_t *buf, uint32_t size, uint8_t *digest) {
    for (uint64_t i = 0; i < reps; ++i)
        CryptHash(QUORIX_768_DIGEST_BITS, buf, static_cast<uint64_t>(size) * 8, digest);
}

}  // namespace

int main(int argc, char **argv) {
    if (const auto status = quorix::tools::answer_help_or_version(argc, argv, kHelp))
        return *status;
    const char *label = argc > 1 ? argv[1] : "impl";
    const uint32_t rounds = argc > 2 ? static_cast<uint32_t>(std::strtol(argv[2], nullptr, 10)) : 3;
    const double target = argc > 3 ? std::strtod(argv[3], nullptr) : 2e8;
    const double threshold = 0.25 * target;

    uint8_t *buf = static_cast<uint8_t *>(std::malloc(kBufferBytes));
    if (buf == nullptr) return 2;
    quorix::tools::fill_test_pattern(buf, kBufferBytes);
    uint8_t digest[QUORIX_768_DIGEST_BYTES];

    std::puts("impl,size_bytes,round,reps,ns_per_byte,tsc_per_byte");
    for (uint32_t size : sizes) {
        quorix::tools::for_each_round(1, rounds, [&](uint32_t round) {
            hash_n(3, buf, size, digest);  // warm-up

            // Calibration: double the batch until it takes a quarter of the
            // target time (or reaches 2^27 calls).
            uint64_t reps = 1;
            for (;;) {
                const double t0 = now_ns();
                hash_n(reps, buf, size, digest);
                const double elapsed = now_ns() - t0;
                if (elapsed >= threshold || reps > kMaxDoublingReps) break;
                reps *= 2;
            }

            const double t0 = now_ns();
            const uint64_t c0 = __rdtsc();
            hash_n(reps, buf, size, digest);
            const clock_t t1 = clock();
            const uint64_t c1 = __rdtsc();

            const double bytes = static_cast<double>(reps) * size;
            const double ns_per_byte = (static_cast<double>(t1) * 1000.0 - t0) / bytes;
            const auto tsc_per_byte =
                static_cast<unsigned long long>(static_cast<double>(c1 - c0) / bytes + 0.5);
            std::printf("%s,%u,%u,%lu,%.4f,%llu\n", label, size, round,
                        static_cast<unsigned long>(reps), ns_per_byte, tsc_per_byte);
        });
    }
    std::free(buf);
    // A benchmark whose rows were lost is not a complete run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 2;
    return 0;
}
