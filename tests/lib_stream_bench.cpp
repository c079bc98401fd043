// Streaming against one-shot, side by side, for each implementation this
// processor can run: a 64 MiB message hashed in one call, in 64 KiB updates
// and in 64-byte updates, and the library's copy-free CryptHash against the
// implementation's copying CryptHash_768 at 32 bytes.  A program to run by
// hand (the figures depend on the machine's load), not a test.
//   lib_stream_bench [repetitions]
#include <x86intrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/implementations.hpp"
#include "quorix/quorix768.h"

namespace {

// A benchmark whose calls fail measures nothing: it stops.
void require(int status) {
    if (status != 0) {
        std::fputs("a library call failed\n", stderr);
        std::exit(1);
    }
}

template <class F>
double ticks(F &&f) {
    const unsigned long long t0 = __rdtsc();
    f();
    return static_cast<double>(__rdtsc() - t0);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    const int reps = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::size_t big = 64u << 20;
    std::vector<uint8_t> msg(big);
    for (std::size_t i = 0; i < big; ++i) msg[i] = static_cast<uint8_t>(131 * i + 17);
    std::printf(
        "impl,oneshot_tsc_per_byte,stream64k_ratio,stream64_ratio,"
        "copying32_tsc,copyfree32_tsc\n");
    for (const quorix::Implementation *entry : quorix::implementations()) {
        const quorix::Implementation &impl = *entry;
        if (!quorix768_supported(impl.name)) continue;
        std::vector<double> one, s64k, s64, cp32, cf32;
        uint8_t d[96];
        state_4x4 work;
        for (int r = 0; r < reps; ++r) {
            one.push_back(ticks([&] { impl.quorix_768(msg.data(), 8ull * big, d, &work); }));
            s64k.push_back(ticks([&] {
                quorix768_state s;
                require(quorix768_init_named(&s, impl.name));
                for (std::size_t at = 0; at < big; at += 65536)
                    require(quorix768_update(&s, msg.data() + at, 65536));
                require(quorix768_final(&s, d));
            }));
            const std::size_t small = big / 16;  // 64-byte updates on 4 MiB
            s64.push_back(16 * ticks([&] {
                              quorix768_state s;
                              require(quorix768_init_named(&s, impl.name));
                              for (std::size_t at = 0; at < small; at += 64)
                                  require(quorix768_update(&s, msg.data() + at, 64));
                              require(quorix768_final(&s, d));
                          }));
            cp32.push_back(ticks([&] {
                               for (int k = 0; k < 1000; ++k)
                                   impl.crypt_hash_768(msg.data(), 256, d);
                           }) /
                           1000);
            cf32.push_back(ticks([&] {
                               for (int k = 0; k < 1000; ++k) {
                                   impl.quorix_768(msg.data(), 256, d, &work);
                               }
                           }) /
                           1000);
        }
        std::printf("%s,%.2f,%.3f,%.3f,%.0f,%.0f\n", impl.name, median(one) / big,
                    median(s64k) / median(one), median(s64) / median(one), median(cp32),
                    median(cf32));
    }
    // The library's own CryptHash (its default implementation, with the
    // dispatch) against that implementation's copying CryptHash_768.
    std::vector<double> lib32;
    uint8_t d[96];
    for (int r = 0; r < reps; ++r)
        lib32.push_back(ticks([&] {
                            for (int k = 0; k < 1000; ++k)
                                require(CryptHash(768, msg.data(), 256, d));
                        }) /
                        1000);
    std::vector<double> lib0;
    for (int r = 0; r < reps; ++r)
        lib0.push_back(ticks([&] {
                           for (int k = 0; k < 1000; ++k) require(CryptHash(768, nullptr, 0, d));
                       }) /
                       1000);
    std::printf("library CryptHash on %s: %.0f ticks at 32 bytes, %.0f for the empty message\n",
                quorix768_implementation(), median(lib32), median(lib0));
    return 0;
}
