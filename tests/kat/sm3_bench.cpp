// Benchmark, run by hand (not a test):
//   sm3_bench          SM3 of 55-byte inputs (one block each), the package's
//                      and OpenSSL's side by side: median time-stamp-counter
//                      ticks per input over many batches, and per block
//                      of a 64 KiB input (the compression alone)
//   sm3_bench drbg     ticks per generator block for every SM3 width this
//                      processor runs (scalar, 8 and 16 lanes), then the
//                      generator's 2^33-bit request of the KAT_2_33 suite
//                      into a 1 GiB buffer touched beforehand: wall and
//                      processor seconds
#include <openssl/evp.h>
#include <x86intrin.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "test/kat_generator/drng.hpp"
#include "test/kat_generator/kat_test_hooks.hpp"

namespace {

constexpr int kInputs = 64;  // distinct inputs, cycled
constexpr int kCallsPerBatch = 2000;
constexpr int kBatches = 301;
// The longest whole-byte message that still fits one block: 55 bytes, the 0x80 padding byte and
// the 8-byte length make 64.
constexpr std::size_t kInputBytes = 55;
constexpr std::size_t kLongInputBytes = 1 << 16;
constexpr int kLongBatches = 101;

// Takes its own copy, so sorting leaves the caller's samples in order. The list must not be empty.
// The batch counts are odd, so the element taken is the true middle one: index 150 of 301.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times three ways of hashing the same short inputs, then two ways of hashing one long input, and
// prints medians, which a few disturbed batches hardly move. Returns 1 if OpenSSL cannot supply
// the algorithm or a context.
int bench_sm3() {
    uint8_t inputs[kInputs][kInputBytes];
    for (int i = 0; i < kInputs; ++i)
        for (std::size_t k = 0; k < kInputBytes; ++k)
            inputs[i][k] = static_cast<uint8_t>(i * 131 + k * 7 + (k * k >> 3));

    // Fetched once, before the timing, so that the algorithm lookup is not charged to the OpenSSL
    // figures.
    EVP_MD *md = EVP_MD_fetch(nullptr, "SM3", nullptr);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (md == nullptr || ctx == nullptr) {
        std::fprintf(stderr, "OpenSSL offers no SM3\n");
        return 1;
    }

    uint8_t out[32];
    // Takes a byte of each digest and is printed at the end, so the hashing has a visible use and
    // cannot be dropped as dead code. It is unsigned, so overflow merely wraps.
    unsigned sink = 0;
    std::vector<double> ours, evp_digest, evp_ctx;
    // The three variants take turns within each batch, so a change in load or clock speed during
    // the run touches all of them rather than just one.
    for (int batch = 0; batch < kBatches; ++batch) {
        uint64_t t0 = __rdtsc();
        for (int i = 0; i < kCallsPerBatch; ++i) {
            // The package's function takes its length in bits (55 * 8 = 440), while OpenSSL's take
            // bytes.
            quorix::kat_test::sm3(inputs[i % kInputs], kInputBytes * 8, out);
            sink += out[0];
        }
        uint64_t t1 = __rdtsc();
        ours.push_back(static_cast<double>(t1 - t0) / kCallsPerBatch);

        t0 = __rdtsc();
        for (int i = 0; i < kCallsPerBatch; ++i) {
            EVP_Digest(inputs[i % kInputs], kInputBytes, out, nullptr, md, nullptr);
            sink += out[0];
        }
        t1 = __rdtsc();
        evp_digest.push_back(static_cast<double>(t1 - t0) / kCallsPerBatch);

        t0 = __rdtsc();
        for (int i = 0; i < kCallsPerBatch; ++i) {
            // The one context is initialised again for each message, so this loop pays for no
            // context allocation.
            EVP_DigestInit_ex2(ctx, md, nullptr);
            EVP_DigestUpdate(ctx, inputs[i % kInputs], kInputBytes);
            EVP_DigestFinal_ex(ctx, out, nullptr);
            sink += out[0];
        }
        t1 = __rdtsc();
        evp_ctx.push_back(static_cast<double>(t1 - t0) / kCallsPerBatch);
    }
    // The compression alone: a long input, ticks per 64-byte block.
    std::vector<uint8_t> long_input(kLongInputBytes);
    // The shifted term changes every 512 bytes; without it the pattern would repeat every 256
    // bytes.
    for (std::size_t k = 0; k < long_input.size(); ++k)
        long_input[k] = static_cast<uint8_t>(k * 131 + (k >> 9));
    std::vector<double> ours_long, evp_long;
    // 65536 / 64 = 1024 blocks. The padding adds one more that is not counted, which raises the
    // figure by only about 0.1 percent.
    const double blocks = kLongInputBytes / 64.0;
    for (int batch = 0; batch < kLongBatches; ++batch) {
        uint64_t t0 = __rdtsc();
        quorix::kat_test::sm3(long_input.data(), kLongInputBytes * 8, out);
        uint64_t t1 = __rdtsc();
        sink += out[0];
        ours_long.push_back(static_cast<double>(t1 - t0) / blocks);
        t0 = __rdtsc();
        EVP_Digest(long_input.data(), kLongInputBytes, out, nullptr, md, nullptr);
        t1 = __rdtsc();
        sink += out[0];
        evp_long.push_back(static_cast<double>(t1 - t0) / blocks);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);

    // The ratios divide the package's ticks by OpenSSL's, so a value above 1 means the package is
    // slower.
    const double o = median(ours), d = median(evp_digest), c = median(evp_ctx);
    std::printf("SM3 of a 55-byte input, median TSC ticks per input over %d batches of %d:\n",
                kBatches, kCallsPerBatch);
    std::printf("  package sm3_bit                      %8.1f\n", o);
    std::printf("  OpenSSL EVP_Digest                   %8.1f  (ratio package/OpenSSL %.2f)\n", d,
                o / d);
    std::printf("  OpenSSL EVP_DigestInit/Update/Final  %8.1f  (ratio package/OpenSSL %.2f)\n", c,
                o / c);
    const double ol = median(ours_long), el = median(evp_long);
    std::printf("SM3 of a %zu-byte input, median TSC ticks per 64-byte block:\n", kLongInputBytes);
    std::printf("  package sm3_bit                      %8.1f\n", ol);
    std::printf("  OpenSSL EVP_Digest                   %8.1f  (ratio package/OpenSSL %.2f)\n", el,
                ol / el);
    std::printf("(checksum %u)\n", sink);
    return 0;
}

// Measures short requests at each vector width, then the single-block hash, and finally the full
// request at the original width. The order matters: the width is switched on the way and must be
// restored before the last step.
int bench_drbg() {
    constexpr uint64_t kBits = uint64_t{1} << 33;
    // 2^33 bits are 2^30 bytes, the 1 GiB allocated here.
    const std::size_t bytes = kBits / 8;
    uint8_t *buffer = static_cast<uint8_t *>(std::malloc(bytes));
    if (buffer == nullptr) {
        std::fprintf(stderr, "cannot allocate 1 GiB\n");
        return 1;
    }
    std::memset(buffer, 0, bytes);  // first touch outside the timing, as in the suite
    std::string seed;
    for (int i = 0; i < 8; ++i) seed += "KAT_2_33";
    SM3_DRNG_State state;
    init_random_number(&state, reinterpret_cast<const uint8_t *>(seed.data()), seed.size());

    // Ticks per generator block, median of short requests (robust to load),
    // for the scalar SM3 and every vector width this processor runs, next to
    // the one-block SM3 that each generator block costs without lanes.
    constexpr uint64_t kShortBits = uint64_t{1} << 23;
    // Remembered before the loop changes the setting; it is restored for the long request and
    // printed with its result.
    const int widest = quorix::kat_test::sm3_lanes();
    for (int lanes : {1, 8, 16}) {
        // A width that cannot be selected is passed over and gets no output line.
        if (!quorix::kat_test::use_sm3_lanes(lanes)) continue;
        std::vector<double> per_block;
        for (int r = 0; r < 31; ++r) {
            // Each run starts from a copy, so all repetitions and widths do the same work and the
            // long request below still starts from the freshly seeded state.
            SM3_DRNG_State scratch = state;
            const uint64_t t0 = __rdtsc();
            get_random_number(&scratch, buffer, kShortBits);
            const uint64_t t1 = __rdtsc();
            // A block yields 256 bits, so a request of 2^23 bits is divided by 32768.
            per_block.push_back(static_cast<double>(t1 - t0) / (kShortBits / 256));
        }
        std::printf("median TSC ticks per generator block, %2d lane%s: %.1f\n", lanes,
                    lanes == 1 ? " " : "s", median(per_block));
    }
    std::vector<double> per_sm3;
    uint8_t out[32];
    for (int r = 0; r < 31; ++r) {
        const uint64_t t0 = __rdtsc();
        // As many hashes as a short request has blocks, each over 440 bits (55 bytes). The start
        // slides through 1024 offsets, so the inputs vary while the reads stay within the first
        // 1078 bytes of the buffer.
        for (uint64_t i = 0; i < kShortBits / 256; ++i)
            quorix::kat_test::sm3(buffer + (i % 1024), 440, out);
        const uint64_t t1 = __rdtsc();
        per_sm3.push_back(static_cast<double>(t1 - t0) / (kShortBits / 256));
    }
    std::printf("median TSC ticks per 440-bit scalar SM3: %.1f\n", median(per_sm3));
    // The loop leaves the last width it could select in force, so the earlier one is set again
    // before the long request.
    quorix::kat_test::use_sm3_lanes(widest);

    // Wall time comes from a clock that is never adjusted, and processor time from the process's
    // own total. Wall time well above processor time points to waiting or other load.
    const auto w0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    get_random_number(&state, buffer, kBits);
    const std::clock_t c1 = std::clock();
    const auto w1 = std::chrono::steady_clock::now();

    std::printf("2^33-bit request (2^25 SM3 blocks, %d lanes): %.2f s wall, %.2f s processor\n",
                widest, std::chrono::duration<double>(w1 - w0).count(),
                static_cast<double>(c1 - c0) / CLOCKS_PER_SEC);
    // The two ends of the output let runs be compared: the seed is fixed, so these bytes should
    // not change between widths or machines.
    std::printf("first bytes %02X%02X%02X%02X, last bytes %02X%02X%02X%02X\n", buffer[0], buffer[1],
                buffer[2], buffer[3], buffer[bytes - 4], buffer[bytes - 3], buffer[bytes - 2],
                buffer[bytes - 1]);
    std::free(buffer);
    return 0;
}

}  // namespace

// Any first argument other than drbg, or none, runs the plain SM3 comparison. The chosen
// benchmark's result becomes the exit status.
int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "drbg") == 0) return bench_drbg();
    return bench_sm3();
}
