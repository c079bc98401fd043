// Benchmark: times CryptHash on eight message sizes and prints CSV rows
//   impl,size_bytes,round,reps,ns_per_byte,tsc_per_byte
// Arguments: [label] [rounds] [target time in ns], or --help / --version.
// Exit status 0 after a complete run, 2 when the buffer cannot be allocated
// or the output could not be written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "quorix/crypt_hash.h"
#include "support/program_help.hpp"
#include "support/standard_descriptors.hpp"
#include "tools/bench_rounds.hpp"
#include "tools/bench_timing.hpp"

namespace bench = quorix::tools::bench;

namespace {

// The closing 2 is the failure status main returns when the standard descriptors cannot be
// ensured; it matches the literal 2 of main's other failure exits and the help text.
constexpr quorix::support::ProgramHelp kHelp{
    "bench_" QUORIX_IMPLEMENTATION_NAME, "[LABEL [ROUNDS [TARGET_NS]]]",
    "Times CryptHash of the \"" QUORIX_IMPLEMENTATION_NAME
    "\" implementation on messages of 32 to 65536 bytes\n"
    "and prints one CSV row per size and round after the header\n"
    "  impl,size_bytes,round,reps,ns_per_byte,tsc_per_byte\n"
    "(processor nanoseconds and " QUORIX_CYCLE_COUNTER
    " ticks per message byte,\n"
    "rounded to a whole tick; bench_compare prints two decimals).  A tick is not a\n"
    "core cycle: the counter runs at a fixed rate while the core's clock changes\n"
    "with load.\n"
    "  LABEL      the first column of every row (default impl)\n"
    "  ROUNDS     measurements per size (default 3; 0 prints the header only)\n"
    "  TARGET_NS  processor time in nanoseconds that sets the batch size: a batch\n"
    "             doubles until it takes a quarter of it and 50 steps of the\n"
    "             processor-time clock (default 2e8; 0 times single calls)\n"
    "Exit status: 0 after a complete run, 2 when the message buffer cannot be\n"
    "allocated or the output cannot be written.\n",
    2};

}  // namespace

int main(int argc, char **argv) {
    if (!quorix::support::ensure_standard_descriptors(kHelp.name)) return kHelp.failure_status;
    // A status here means the question was answered, so main ends before argv[1] could be taken as
    // a label.
    if (const auto status = quorix::support::answer_help_or_version(argc, argv, kHelp))
        return *status;
    const char *label = argc > 1 ? argv[1] : "impl";
    // With 0 the round loop goes from 1 to 0 and never runs, which leaves the header alone.
    const uint32_t rounds = argc > 2 ? static_cast<uint32_t>(std::strtol(argv[2], nullptr, 10)) : 3;
    // The default asks calibration for a batch of at least 5e7 ns, a quarter of 2e8, or 50 clock
    // steps if that is longer.
    const double target = argc > 3 ? std::strtod(argv[3], nullptr) : 2e8;

    // One buffer serves every size: a shorter message is a prefix of a longer one, and the
    // largest, 65536 bytes, fits in its 1 MiB.
    uint8_t *buf = bench::new_message_buffer();
    if (buf == nullptr) return 2;
    uint8_t digest[QUORIX_768_DIGEST_BYTES];

    std::puts("impl,size_bytes,round,reps,ns_per_byte,tsc_per_byte");
    for (uint32_t size : bench::kSizes) {
        // All rounds of one size run back to back before the next size starts.
        quorix::tools::for_each_round(1, rounds, [&](uint32_t round) {
            const bench::Measurement m = bench::measure(
                [&](uint64_t reps) {
                    // CryptHash takes its length in bits, so 32 bytes are passed as 256. Each call
                    // overwrites the same digest.
                    for (uint64_t i = 0; i < reps; ++i)
                        CryptHash(QUORIX_768_DIGEST_BITS, buf, static_cast<uint64_t>(size) * 8,
                                  digest);
                },
                target);

            // The measured run alone counts, without warm-up or calibration: 1024 calls on 512
            // bytes make 524288 bytes.
            const double bytes = static_cast<double>(m.reps) * size;
            const double ns_per_byte = m.ns / bytes;
            // Adding 0.5 before the truncating cast rounds to nearest: 2.6 becomes 3.1, then 3.
            // Less than half a tick per byte prints as 0.
            const auto tsc_per_byte =
                static_cast<unsigned long long>(static_cast<double>(m.tsc) / bytes + 0.5);
            std::printf("%s,%u,%u,%lu,%.4f,%llu\n", label, size, round,
                        static_cast<unsigned long>(m.reps), ns_per_byte, tsc_per_byte);
        });
    }
    std::free(buf);
    // A benchmark whose rows were lost is not a complete run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 2;
    return 0;
}
