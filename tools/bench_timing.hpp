// How the benchmarks time a hash, shared by bench and bench_compare so that
// their figures mean the same: the message buffer (the test pattern), the
// eight message sizes, and one measurement (warm-up, calibration by doubling
// the batch, measured run with processor time and the cycle counter).
#pragma once

// The counter as the programs' help names it.  A processor without a
// counter that user space can read on every model gets no benchmarks: the
// build asks whether this header compiles for its target.
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define QUORIX_CYCLE_COUNTER "time-stamp-counter"
#elif defined(__aarch64__)
#define QUORIX_CYCLE_COUNTER "virtual-counter (CNTVCT_EL0)"
#elif defined(__powerpc64__)
#define QUORIX_CYCLE_COUNTER "time-base (mftb)"
#elif defined(__riscv) && __riscv_xlen == 64
#define QUORIX_CYCLE_COUNTER "time (rdtime)"
#else
#error "no cycle counter that user space can read on every processor of this architecture"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "support/platform.hpp"
#include "tools/test_pattern.hpp"

namespace quorix::tools::bench {

namespace platform = quorix::support::platform;

constexpr std::size_t kBufferBytes = 1u << 20;
constexpr uint32_t kSizes[] = {32, 128, 512, 1024, 4096, 8192, 16384, 65536};
constexpr uint64_t kMaxDoublingReps = 1u << 26;
// A measured run lasts at least this many steps of the processor-time clock,
// so that counting whole steps costs it at most 2 per cent.
constexpr double kMinClockSteps = 50;

// The 1 MiB message buffer filled with the test pattern (release it with
// std::free), or null when it cannot be allocated.  A message of s bytes is
// its first s bytes.
inline uint8_t *new_message_buffer() {
    auto *buf = static_cast<uint8_t *>(std::malloc(kBufferBytes));
    if (buf != nullptr) fill_test_pattern(buf, kBufferBytes);
    return buf;
}

// The architecture's cycle counter, read without a serialising instruction,
// like RDTSC: the time-stamp counter on x86 (64- and 32-bit).  Elsewhere a
// counter at a fixed frequency that is not the core clock, so its ticks per
// byte compare runs on one machine, not machines: on AArch64 the virtual
// counter CNTVCT_EL0 (CNTFRQ_EL0, often 25 MHz to 1 GHz), on POWER the time
// base (512 MHz on POWER9 and POWER10), on RISC-V the time CSR (the
// platform's timer, often 1 to 100 MHz).  ARMv7 is left out: its cycle
// counter (PMCCNTR) is for the kernel unless the kernel hands it out, and
// its generic timer is optional.
inline uint64_t cycle_counter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#elif defined(__aarch64__)
    uint64_t ticks;
    __asm__ volatile("mrs %0, cntvct_el0" : "=r"(ticks));
    return ticks;
#elif defined(__powerpc64__)
    return __builtin_ppc_get_timebase();
#else
    uint64_t ticks;
    __asm__ volatile("rdtime %0" : "=r"(ticks));
    return ticks;
#endif
}

// Processor time used by the process, in nanoseconds.
inline double now_ns() { return platform::process_time_ns(); }

struct Measurement {
    uint64_t reps;  // calls in the measured run
    double ns;      // processor time of the measured run
    uint64_t tsc;   // cycle-counter ticks of the measured run
};

// One measurement of `batch`, a callable that hashes the same message
// `reps` times when called with reps and does nothing else, so the timed
// loop holds nothing but hash calls.  Three warm-up calls; then batches of
// 1, 2, 4, ... calls until one takes a quarter of `target_ns` of processor
// time, and no less than kMinClockSteps steps of the clock unless the target
// is 0 (or the batch passes 2^26 calls); then a measured run of that many
// calls.  The counter is read right after the clock on both sides, with no
// serialising instruction around it.
template <class Batch>
Measurement measure(Batch &&batch, double target_ns) {
    const double threshold =
        target_ns > 0
            ? std::max(0.25 * target_ns, kMinClockSteps * platform::process_time_resolution_ns())
            : 0.0;
    batch(uint64_t{3});

    uint64_t reps = 1;
    for (;;) {
        const double t0 = now_ns();
        batch(reps);
        const double elapsed = now_ns() - t0;
        if (elapsed >= threshold || reps > kMaxDoublingReps) break;
        reps *= 2;
    }

    const double t0 = now_ns();
    const uint64_t c0 = cycle_counter();
    batch(reps);
    const double t1 = now_ns();
    const uint64_t c1 = cycle_counter();
    return {reps, t1 - t0, c1 - c0};
}

}  // namespace quorix::tools::bench
