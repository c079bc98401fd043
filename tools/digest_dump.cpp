// Digest dump: prints "bits=<n> <192 hex digits>" for 103 fixed test messages,
// so that the outputs of the implementations can be compared line by line.
// Takes no arguments (--help and --version aside).  Exit status 0 when all
// lines were printed and written, 2 otherwise.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "quorix/crypt_hash.h"
#include "support/program_help.hpp"
#include "support/standard_descriptors.hpp"
#include "tools/test_pattern.hpp"

namespace {

constexpr quorix::support::ProgramHelp kHelp{
    "dump_" QUORIX_IMPLEMENTATION_NAME, "",
    "Prints one line for each of 103 fixed test messages of 0 to 32768 bits, many\n"
    "of them not a whole number of bytes:\n"
    "  bits=<length> <its 768-bit digest in 192 lower-case hex digits>\n"
    "The digests come from the \"" QUORIX_IMPLEMENTATION_NAME
    "\" implementation; every implementation prints\n"
    "the same lines, so comparing two outputs checks that they agree.\n"
    "Exit status: 0 when all lines were written, 2 otherwise.\n",
    2};

constexpr std::size_t kBufferBytes = 5000;
constexpr uint64_t kMaxBits = 8 * kBufferBytes;

uint8_t buf[kBufferBytes];
uint8_t digest[QUORIX_768_DIGEST_BYTES];

// Whole-byte messages: entry w is the message of 8w bits.
constexpr uint64_t whole[] = {0,   1,   2,   3,   31,  32,  33,  63,   64,   65,   95,
                              96,  97,  127, 128, 129, 191, 192, 193,  255,  256,  257,
                              258, 511, 512, 513, 767, 768, 769, 1023, 1024, 1025, 4096};
// Partial-byte messages: entry p stands for the messages of 8p + k bits, k = 1..7.
constexpr uint64_t partial[] = {0, 1, 2, 95, 96, 127, 128, 255, 256, 257};

// Hashes the test message of `bits` bits and prints its line; 0 when a digest
// line was printed, 1 otherwise.
int emit(uint64_t bits) {
    if (bits > kMaxBits) return 1;  // the message would not fit into buf
    const uint64_t nbytes = bits / 8 + (bits % 8 != 0);
    quorix::tools::fill_test_pattern(buf, nbytes);
    const unsigned r = bits % 8;
    if (r != 0) buf[nbytes - 1] &= static_cast<uint8_t>(0xFF << (8 - r));
    std::memset(digest, 0, sizeof digest);
    const int rc = CryptHash(QUORIX_768_DIGEST_BITS, buf, bits, digest);
    if (rc != 0) {
        std::printf("bits=%llu ERROR=%d\n", static_cast<unsigned long long>(bits), rc);
        return 1;
    }
    std::printf("bits=%llu ", static_cast<unsigned long long>(bits));
    for (uint8_t b : digest) std::printf("%02x", b);
    std::putchar('\n');
    return 0;
}

int run() {
    for (uint64_t w : whole)
        if (emit(w * 8) != 0) return 2;
    for (uint64_t p : partial)
        for (uint64_t k = 1; k <= 7; ++k)
            if (emit(p * 8 + k) != 0) return 2;
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (!quorix::support::ensure_standard_descriptors(kHelp.name)) return kHelp.failure_status;
    if (const auto status = quorix::support::answer_help_or_version(argc, argv, kHelp))
        return *status;
    const int status = run();
    // Lines that could not be written are a failure, not a dump.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return 2;
    return status;
}
