// HMAC against the plain hash of the same message, side by side: the
// one-shot quorix768_hmac and CryptHash on the default implementation, at 32
// bytes and at 64 KiB, in short alternating batches timed in the thread's
// processor time (time spent waiting for a core does not count), medians of
// the batches.  A program to run by hand (the figures still depend on the
// machine's load and clock), not a test.
//   hmac_bench [batches]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "quorix/quorix768.h"

namespace {

// A benchmark whose calls fail measures nothing: it stops.
void require(int status) {
    if (status != 0) {
        std::fputs("a library call failed\n", stderr);
        std::exit(1);
    }
}

double thread_ns() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e9 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec);
}

// Nanoseconds of processor time per call of f.
template <class F>
double ns_per_call(long calls, F &&f) {
    const double t0 = thread_ns();
    for (long i = 0; i < calls; ++i) f();
    return (thread_ns() - t0) / static_cast<double>(calls);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 201;
    std::vector<unsigned char> msg(65536);
    for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<unsigned char>(131 * i + 17);
    const unsigned char key[32] = {1, 2, 3};
    unsigned char out[96];
    std::printf("implementation: %s\n", quorix768_implementation());
    std::printf("bytes,hash_ns,hmac_ns,hmac_over_hash\n");
    for (std::size_t size : {std::size_t{32}, std::size_t{65536}}) {
        const long calls = size == 32 ? 1000 : 4;  // about 2 ms a batch
        std::vector<double> hash, mac;
        for (int r = 0; r < runs; ++r) {
            hash.push_back(
                ns_per_call(calls, [&] { require(CryptHash(768, msg.data(), 8 * size, out)); }));
            mac.push_back(ns_per_call(
                calls, [&] { require(quorix768_hmac(key, sizeof key, msg.data(), size, out)); }));
        }
        const double h = median(hash), m = median(mac);
        std::printf("%zu,%.0f,%.0f,%.3f\n", size, h, m, m / h);
    }
    return 0;
}
