/* The C side of benchmark.py: nanoseconds per call for a 64-byte message,
 * one-shot (CryptHash_768) and streamed (init, update, final), through the
 * same static library the module links.  Prints "oneshot_ns streamed_ns",
 * each the median of 9 rounds, in processor time (other processes on a busy
 * machine then count less).
 *     bench_python_c_calls [calls per round] */
#define _POSIX_C_SOURCE 199309L
#include <quorix/quorix768.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static int by_value(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv) {
    enum { kRounds = 9 };
    const long calls = argc > 1 ? atol(argv[1]) : 200000;
    unsigned char msg[64], digest[QUORIX768_DIGEST_BYTES];
    double oneshot[kRounds], streamed[kRounds];
    unsigned sink = 0;
    int i, r;
    long c;

    if (calls < 1) {
        fprintf(stderr, "bench_python_c_calls: calls per round must be at least 1\n");
        return 2;
    }
    for (i = 0; i < 64; ++i) msg[i] = (unsigned char)((131 * i + 17) % 256);
    for (r = 0; r < kRounds; ++r) {
        double t0 = now_ns();
        for (c = 0; c < calls; ++c) {
            if (CryptHash_768(msg, 512, digest) != 0) return 1;
            sink += digest[0];
        }
        oneshot[r] = (now_ns() - t0) / (double)calls;
        t0 = now_ns();
        for (c = 0; c < calls; ++c) {
            quorix768_state s;
            quorix768_init(&s);
            if (quorix768_update(&s, msg, sizeof msg) != 0 || quorix768_final(&s, digest) != 0)
                return 1;
            sink += digest[0];
        }
        streamed[r] = (now_ns() - t0) / (double)calls;
    }
    qsort(oneshot, kRounds, sizeof oneshot[0], by_value);
    qsort(streamed, kRounds, sizeof streamed[0], by_value);
    printf("%.1f %.1f\n", oneshot[kRounds / 2], streamed[kRounds / 2]);
    return sink == 0xffffffffu ? 1 : 0; /* keeps the calls from being optimised away */
}
