// The quorix768 library: streaming against the reference's copying one-shot
// for every implementation this processor can run, final on a prefix, the
// refusals that leave a state unchanged, input that overlaps the state, null
// digests, the copy-free one-shot's reads and allocations, what final leaves
// on the stack, the byte-count one-shot, the constant-time comparison and the
// wipes, lengths past 2^32 bytes on either width, and two threads at once.
// The C++ interface has its own test, built as C++17 (cpp_api_test.cpp);
// HMAC has hmac_test.cpp.
//
// ctest runs this binary once as it is and once per implementation forced
// through QUORIX768_IMPL, so the one-shot and default paths run on each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <setjmp.h>
#include <signal.h>
#endif

#include "quorix/quorix768.h"
#include "quorix_known_implementations.h"
#include "tests/guard_page.hpp"
#include "tests/stack_scan.hpp"
#include "tests/test_support.hpp"

// Allocation guard: the library's one-shot calls must not allocate.  The
// binary is linked with --wrap for malloc and calloc; while `armed`, every
// call is counted and fails.
namespace {
int g_alloc_armed = 0;
int g_alloc_calls = 0;
}  // namespace
extern "C" void *__real_malloc(size_t);
extern "C" void *__real_calloc(size_t, size_t);
extern "C" void *__wrap_malloc(size_t n) {
    if (g_alloc_armed) return ++g_alloc_calls, nullptr;
    return __real_malloc(n);
}
extern "C" void *__wrap_calloc(size_t n, size_t m) {
    if (g_alloc_armed) return ++g_alloc_calls, nullptr;
    return __real_calloc(n, m);
}

namespace quorix::test {
namespace {

// Every implementation built into this library, from its table; and those
// the library may know of on some other processor, which it must refuse here
// whenever it cannot run them.
std::vector<const char *> built_names() {
    std::vector<const char *> names;
    for (const Implementation *impl : implementations()) names.push_back(impl->name);
    return names;
}
constexpr const char *kEveryName[] = {QUORIX_KNOWN_IMPLEMENTATION_LIST};

Bytes reference_digest(const Bytes &msg, uint64_t bits) {
    Bytes d(96);
    EXPECT_EQ(reference().crypt_hash_768(msg.data(), bits, d.data()), 0);
    return d;
}

Bytes final_of(const quorix768_state &s) {
    Bytes d(96);
    EXPECT_EQ(quorix768_final(&s, d.data()), 0);
    return d;
}

class Streaming : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        if (!quorix768_supported(GetParam()))
            GTEST_SKIP() << "this processor cannot run " << GetParam();
    }
    quorix768_state fresh() {
        quorix768_state s;
        EXPECT_EQ(quorix768_init_named(&s, GetParam()), 0);
        return s;
    }
    // Hashes `bits` bits of `msg` in pieces of the given byte sizes (cycled);
    // the partial last byte, if any, goes in with update_bits.
    Bytes hash_in_pieces(const Bytes &msg, uint64_t bits, const std::vector<std::size_t> &sizes) {
        quorix768_state s = fresh();
        const std::size_t whole = bits / 8;
        std::size_t at = 0;
        for (std::size_t k = 0; at < whole; ++k) {
            const std::size_t n = std::min(sizes[k % sizes.size()], whole - at);
            EXPECT_EQ(quorix768_update(&s, msg.data() + at, n), 0);
            at += n;
        }
        if (bits % 8 != 0) {
            EXPECT_EQ(quorix768_update_bits(&s, msg.data() + at, bits % 8), 0);
        }
        return final_of(s);
    }
};

TEST_P(Streaming, EqualsOneShotUnderEveryCutting) {
    const Bytes msg = random_bytes(3 * 64 + 40, 7);
    const std::vector<std::vector<std::size_t>> cuttings = {
        {1},             // a byte at a time
        {63, 2, 64},     // straddling block ends
        {64},            // exactly blocks
        {65, 127, 129},  // more than a block at once
        {1000},          // everything at once
        {5, 17, 3, 31, 70, 1, 64, 12},
    };
    for (uint64_t bits = 0; bits <= 8 * msg.size(); ++bits) {
        const Bytes expected = reference_digest(msg, bits);
        for (std::size_t c = 0; c < cuttings.size(); ++c)
            ASSERT_EQ(to_hex(hash_in_pieces(msg, bits, cuttings[c])), to_hex(expected))
                << GetParam() << " bits=" << bits << " cutting " << c;
    }
}

TEST_P(Streaming, EqualsOneShotOnLongMessagesInRandomPieces) {
    const Bytes msg = random_bytes(70000, 8);
    uint64_t x = 12345;
    for (uint64_t bits : {uint64_t{8 * 4096}, uint64_t{8 * 65536 + 5}, uint64_t{8 * 70000 - 1}}) {
        std::vector<std::size_t> sizes;
        for (int k = 0; k < 50; ++k) sizes.push_back((x = x * 6364136223846793005u + 1) >> 52);
        EXPECT_EQ(to_hex(hash_in_pieces(msg, bits, sizes)), to_hex(reference_digest(msg, bits)))
            << "bits=" << bits;
    }
}

TEST_P(Streaming, FinalGivesThePrefixDigestAndTheHashGoesOn) {
    const Bytes msg = random_bytes(300, 9);
    quorix768_state s = fresh();
    std::size_t done = 0;
    for (std::size_t at : {0, 1, 63, 64, 65, 128, 200, 300}) {
        ASSERT_EQ(quorix768_update(&s, msg.data() + done, at - done), 0);
        done = at;
        const std::string expected = to_hex(reference_digest(msg, 8 * at));
        EXPECT_EQ(to_hex(final_of(s)), expected) << at;
        EXPECT_EQ(to_hex(final_of(s)), expected) << "twice at " << at;
    }
}

TEST_P(Streaming, RefusalsLeaveTheStateUnchanged) {
    const Bytes msg = random_bytes(100, 10);
    quorix768_state s = fresh();
    ASSERT_EQ(quorix768_update(&s, msg.data(), 70), 0);
    ASSERT_EQ(quorix768_update_bits(&s, msg.data() + 70, 13), 0);  // ends inside a byte
    const quorix768_state before = s;
    EXPECT_EQ(quorix768_update(&s, msg.data(), 1), -1);
    EXPECT_EQ(quorix768_update_bits(&s, msg.data(), 8), -1);
    EXPECT_EQ(quorix768_update_bits(&s, msg.data(), 3), -1);
    EXPECT_EQ(quorix768_update(&s, msg.data(), 0), 0);  // zero lengths are always accepted
    EXPECT_EQ(quorix768_update_bits(&s, nullptr, 0), 0);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    EXPECT_EQ(to_hex(final_of(s)), to_hex(reference_digest(msg, 70 * 8 + 13)));

    // A null pointer with a length.
    quorix768_state t = fresh();
    const quorix768_state empty = t;
    EXPECT_EQ(quorix768_update(&t, nullptr, 1), -1);
    EXPECT_EQ(quorix768_update_bits(&t, nullptr, 1), -1);
    EXPECT_EQ(std::memcmp(&t, &empty, sizeof t), 0);

    // Past 2^64 - 1 bits.  No test can feed that much, so the length so far
    // is set by hand (the field is private to the library, not to its tests).
    quorix768_state u = fresh();
    u.private_bits = UINT64_MAX - 15;  // a whole number of bytes
    const quorix768_state near_full = u;
    EXPECT_EQ(quorix768_update(&u, msg.data(), 2), -1);
    EXPECT_EQ(quorix768_update_bits(&u, msg.data(), 17), -1);
    EXPECT_EQ(quorix768_update(&u, msg.data(), SIZE_MAX), -1);
    EXPECT_EQ(std::memcmp(&u, &near_full, sizeof u), 0);
    EXPECT_EQ(quorix768_update_bits(&u, msg.data(), 15), 0);  // exactly 2^64 - 1 bits
    EXPECT_EQ(quorix768_update_bits(&u, msg.data(), 1), -1);
}

TEST_P(Streaming, StatesAreIndependentValues) {
    // A copy forks the hash; states in an array do not share anything.
    const Bytes msg = random_bytes(200, 11);
    quorix768_state a[2] = {fresh(), fresh()};
    ASSERT_EQ(quorix768_update(&a[0], msg.data(), 100), 0);
    quorix768_state fork = a[0];
    ASSERT_EQ(quorix768_update(&a[0], msg.data() + 100, 100), 0);
    ASSERT_EQ(quorix768_update(&a[1], msg.data(), 200), 0);
    EXPECT_EQ(to_hex(final_of(fork)), to_hex(reference_digest(msg, 800)));
    EXPECT_EQ(to_hex(final_of(a[0])), to_hex(reference_digest(msg, 1600)));
    EXPECT_EQ(to_hex(final_of(a[1])), to_hex(reference_digest(msg, 1600)));
}

// Bytes that lie inside the state (the state itself, or a struct around it)
// are hashed as they were when the update began: the same digest as a copy
// of them taken beforehand.  Every kind of overlap: the whole state, its
// start, its end, a piece inside it, and a range that holds all of it.
TEST_P(Streaming, InputThatOverlapsTheStateIsReadAsItWasBefore) {
    struct Around {
        uint8_t before[100];
        quorix768_state s;
        uint8_t after[100];
    };
    const Bytes filler = random_bytes(sizeof(Around), 17);
    const std::size_t state_at = offsetof(Around, s),
                      state_end = state_at + sizeof(quorix768_state);
    struct Range {
        std::size_t from, to;
    };
    const Range ranges[] = {
        {state_at, state_end},             // the state itself
        {0, state_at + 10},                // ends inside the state
        {state_end - 30, sizeof(Around)},  // starts inside it
        {state_at + 20, state_at + 150},   // lies inside it
        {0, sizeof(Around)},               // holds all of it
    };
    for (const Range &r : ranges) {
        for (bool as_bits : {false, true}) {
            Around x;
            std::memcpy(&x, filler.data(), sizeof x);
            x.s = fresh();
            ASSERT_EQ(quorix768_update(&x.s, filler.data(), 70), 0);  // a state half into a block
            quorix768_state copy_target = x.s;
            const Bytes copy(reinterpret_cast<const uint8_t *>(&x) + r.from,
                             reinterpret_cast<const uint8_t *>(&x) + r.to);
            const auto *in_place = reinterpret_cast<const uint8_t *>(&x) + r.from;
            const uint64_t bits = 8 * copy.size() - (as_bits ? 3 : 0);
            if (as_bits) {
                ASSERT_EQ(quorix768_update_bits(&x.s, in_place, bits), 0);
                ASSERT_EQ(quorix768_update_bits(&copy_target, copy.data(), bits), 0);
            } else {
                ASSERT_EQ(quorix768_update(&x.s, in_place, copy.size()), 0);
                ASSERT_EQ(quorix768_update(&copy_target, copy.data(), copy.size()), 0);
            }
            EXPECT_EQ(to_hex(final_of(x.s)), to_hex(final_of(copy_target)))
                << "bytes " << r.from << " to " << r.to << (as_bits ? " as bits" : "");
        }
    }
}

TEST_P(Streaming, BitLengthCountsWhatWasAppended) {
    const Bytes msg = random_bytes(200, 18);
    quorix768_state s = fresh();
    EXPECT_EQ(quorix768_bit_length(&s), 0u);
    ASSERT_EQ(quorix768_update(&s, msg.data(), 130), 0);
    EXPECT_EQ(quorix768_bit_length(&s), 1040u);
    ASSERT_EQ(quorix768_update_bits(&s, msg.data(), 13), 0);
    EXPECT_EQ(quorix768_bit_length(&s), 1053u);
    EXPECT_EQ(quorix768_update(&s, msg.data(), 1), -1);  // refused: the length stays
    EXPECT_EQ(quorix768_bit_length(&s), 1053u);
    EXPECT_EQ(quorix768_bit_length(nullptr), 0u);
}

// What final leaves on the stack below its caller (tests/stack_scan.hpp):
// the cells of the final state that the digest does not show must not be
// there.

// The vector implementations keep the cells in their own byte order, which
// the scan reaches; optimised, some keep the whole state in registers and
// leave nothing to clear, while unoptimised they all spill it.
TEST_P(Streaming, FinalLeavesNoCopyOfTheStateOnTheStack) {
    const Bytes msg = random_bytes(200, 17);
    const SecretPieces secrets(final_state_secrets(
        GetParam(), final_state(implementation(GetParam()), msg), "the final state's"));
    quorix768_state s = fresh();
    ASSERT_EQ(quorix768_update(&s, msg.data(), msg.size()), 0);
    Bytes d(96);
    clear_stack_below();  // of the state that final_state() computed
    ASSERT_EQ(deep_in_the_stack([&] { return quorix768_final(&s, d.data()); }), 0);
    EXPECT_EQ(stack_below_holds(secrets), "");
}

INSTANTIATE_TEST_SUITE_P(EveryImplementation, Streaming, ::testing::ValuesIn(built_names()),
                         [](const auto &info) { return std::string(info.param); });

// ------------------------------------------------------------ choosing

TEST(Dispatch, NamesAndSupport) {
    EXPECT_TRUE(quorix768_supported("ref"));
    EXPECT_TRUE(quorix768_supported("ct"));
    EXPECT_TRUE(quorix768_supported("split"));
    // What this target's build leaves out (x86-64 code elsewhere, AArch64
    // code elsewhere) is never supported, whatever the processor has.
    const std::vector<const char *> built = built_names();
    for (const char *name : kEveryName)
        if (std::none_of(built.begin(), built.end(),
                         [&](const char *b) { return std::strcmp(b, name) == 0; })) {
            EXPECT_FALSE(quorix768_supported(name)) << name;
        }
    EXPECT_FALSE(quorix768_supported("Ref"));
    EXPECT_FALSE(quorix768_supported(""));
    EXPECT_FALSE(quorix768_supported(nullptr));
    EXPECT_FALSE(quorix768_supported("auto"));
    EXPECT_TRUE(quorix768_supported(quorix768_implementation()));
    if (std::getenv("QUORIX768_IMPL") == nullptr) {
        EXPECT_STRNE(quorix768_implementation(), "split");  // never chosen by themselves
        EXPECT_STRNE(quorix768_implementation(), "ref");
    }

    quorix768_state s;
    std::memset(&s, 0x5A, sizeof s);
    const quorix768_state before = s;
    EXPECT_EQ(quorix768_init_named(&s, "nonsense"), -1);
    EXPECT_EQ(quorix768_init_named(&s, nullptr), -1);
    for (const char *name : kEveryName) {
        if (!quorix768_supported(name)) {
            EXPECT_EQ(quorix768_init_named(&s, name), -1) << name;
        }
    }
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    EXPECT_EQ(quorix768_init_named(nullptr, "ref"), -1);
    EXPECT_STREQ(quorix768_version(), QUORIX768_VERSION_STRING);
}

// QUORIX768_IMPL names the default when the processor can run it.  ctest
// runs this check in the forced runs of this binary (lib_tests_forced_*),
// which set the variable, and not on its own.
TEST(Dispatch, EnvironmentChoiceIsHonouredWhenSupported) {
    const char *forced = std::getenv("QUORIX768_IMPL");
    if (forced == nullptr) GTEST_SKIP() << "QUORIX768_IMPL is not set in this run";
    if (quorix768_supported(forced))
        EXPECT_STREQ(quorix768_implementation(), forced);
    else
        EXPECT_STRNE(quorix768_implementation(), forced);
}

// ------------------------------------------------------------ one-shot

TEST(OneShot, MatchesTheReferenceAndStreaming) {
    const Bytes msg = random_bytes(1000, 12);
    for (uint64_t bits = 0; bits <= 8 * msg.size(); bits += (bits < 1100 ? 1 : 37)) {
        Bytes d(96);
        ASSERT_EQ(CryptHash(768, msg.data(), bits, d.data()), 0);
        ASSERT_EQ(to_hex(d), to_hex(reference_digest(msg, bits))) << "bits=" << bits;
    }
    Bytes abc(96);
    ASSERT_EQ(CryptHash_768(reinterpret_cast<const uint8_t *>("abc"), 24, abc.data()), 0);
    EXPECT_EQ(to_hex(abc),
              "5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604"
              "b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f"
              "76964d30e9e25d84897e5892a2");
}

TEST(OneShot, NullMessageIsZeroBitsAndWrongLengthsFail) {
    const Bytes zeros(5000, 0);
    for (uint64_t bits : {1, 8, 13, 512, 513, 8 * 4096 + 3, 8 * 5000}) {
        Bytes d(96);
        ASSERT_EQ(CryptHash_768(nullptr, bits, d.data()), 0);
        EXPECT_EQ(to_hex(d), to_hex(reference_digest(zeros, bits))) << bits;
    }
    for (uint64_t bits = UINT64_MAX - 7; bits != 0; ++bits) {
        Bytes d(96, 0xA5);
        EXPECT_EQ(CryptHash(768, nullptr, bits, d.data()), -1) << bits;
        EXPECT_EQ(CryptHash_768(zeros.data(), bits, d.data()), -1) << bits;
        EXPECT_EQ(d, Bytes(96, 0xA5));
    }
    Bytes d(96, 0xA5);
    EXPECT_EQ(CryptHash(512, zeros.data(), 8, d.data()), -1);
    EXPECT_EQ(d, Bytes(96, 0xA5));
}

// Every entry point that takes a digest refuses a null one with -1, whatever
// the message; the copying reference (whose preparation every
// implementation's CryptHash_768 shares) as well as the library.
TEST(OneShot, NullDigestIsRefused) {
    const auto *abc = reinterpret_cast<const uint8_t *>("abc");
    EXPECT_EQ(CryptHash(768, abc, 24, nullptr), -1);
    EXPECT_EQ(CryptHash(768, nullptr, 8, nullptr), -1);
    EXPECT_EQ(CryptHash(768, abc, 0, nullptr), -1);
    EXPECT_EQ(CryptHash_768(abc, 24, nullptr), -1);
    EXPECT_EQ(reference().crypt_hash_768(abc, 24, nullptr), -1);
    quorix768_state s;
    quorix768_init(&s);
    EXPECT_EQ(quorix768_final(&s, nullptr), -1);
}

// The message ends right before a page the process may not read: any read
// past ceil(n/8) bytes crashes the test.  No allocation is made either.
TEST(OneShot, ReadsOnlyTheMessageAndAllocatesNothing) {
    GuardedArea area(1);
    ASSERT_TRUE(area.ok());
    const std::size_t page = area.size();
    const Bytes msg = random_bytes(page, 13);
    std::memcpy(area.begin(), msg.data(), page);
    for (uint64_t bits :
         {0, 1, 7, 8, 9, 127, 128, 129, 504, 505, 511, 512, 513, 1023, 1024, 4095}) {
        const uint64_t length = bits / 8 + (bits % 8 != 0);
        const uint8_t *start = area.end() - length;
        Bytes d(96), s(96);
        g_alloc_armed = 1;
        const int one_shot = CryptHash(768, start, bits, d.data());
        quorix768_state st;
        quorix768_init(&st);
        const int streamed =
            quorix768_update_bits(&st, start, bits) | quorix768_final(&st, s.data());
        g_alloc_armed = 0;
        ASSERT_EQ(one_shot, 0) << bits;
        ASSERT_EQ(streamed, 0) << bits;
        Bytes copy(start, start + length);
        EXPECT_EQ(to_hex(d), to_hex(reference_digest(copy, bits))) << bits;
        EXPECT_EQ(to_hex(s), to_hex(d)) << bits;
    }
    EXPECT_EQ(g_alloc_calls, 0);
}

// The library's Quorix_768 keeps the contract of the object's: a buffer
// prepared with the padding bit gives the message's digest.
TEST(OneShot, CoreOnAPreparedBuffer) {
    const Bytes msg = random_bytes(200, 14);
    for (uint64_t bits : {0, 5, 64, 128, 511, 512, 1024, 1600}) {
        const uint64_t length = bits / 8 + (bits % 8 != 0);
        Bytes prepared(length + 256, 0);
        std::memcpy(prepared.data(), msg.data(), length);
        if (bits % 8 == 0)
            prepared[length] = 0x80;
        else
            prepared[length - 1] = static_cast<uint8_t>(
                (prepared[length - 1] & (0xFF << (8 - bits % 8))) | (0x80 >> (bits % 8)));
        Bytes d(96);
        state_4x4 work;
        Quorix_768(prepared.data(), bits, d.data(), &work);
        EXPECT_EQ(to_hex(d), to_hex(reference_digest(msg, bits))) << bits;
    }
}

// quorix768_hash takes a byte count: it equals CryptHash_768 over 8 times
// as many bits (a byte count given as bits would hash an eighth).
TEST(OneShot, HashTakesAByteCount) {
    const Bytes msg = random_bytes(300, 18);
    for (std::size_t bytes : {0, 1, 63, 64, 65, 128, 300}) {
        Bytes d(96), want(96);
        ASSERT_EQ(quorix768_hash(msg.data(), bytes, d.data()), 0) << bytes;
        ASSERT_EQ(CryptHash_768(msg.data(), 8 * bytes, want.data()), 0) << bytes;
        EXPECT_EQ(to_hex(d), to_hex(want)) << bytes;
    }
    Bytes empty(96), d(96, 0xEE);
    const Bytes untouched = d;
    ASSERT_EQ(CryptHash_768(nullptr, 0, empty.data()), 0);
    EXPECT_EQ(quorix768_hash(msg.data(), 1, nullptr), -1);
    EXPECT_EQ(quorix768_hash(nullptr, 1, d.data()), -1);
    if constexpr (SIZE_MAX > UINT64_MAX / 8) {  // a byte count past 2^64 - 9 bits
        EXPECT_EQ(quorix768_hash(msg.data(), SIZE_MAX, d.data()), -1);
    }
    EXPECT_EQ(d, untouched);
    ASSERT_EQ(quorix768_hash(nullptr, 0, d.data()), 0);
    EXPECT_EQ(d, empty);
}

// ------------------------------------------------------------ verify, wipe

// What a call did: refused (-1), returned something else, or read past the
// bytes it was given into a page the process may not read.  The fault is
// caught where POSIX signals and guard pages are, so that a test says so and
// goes on instead of dying; elsewhere the call runs as it is.
constexpr const char *kRefused = "refused (-1)";
constexpr const char *kFaulted = "read past the readable bytes";
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#define QUORIX_TEST_FAULTS_CAUGHT 1
sigjmp_buf g_fault;
void on_fault(int) { siglongjmp(g_fault, 1); }
#endif
template <class Call>
std::string outcome(Call &&call) {
    volatile int status = 0;
    volatile bool faulted = true;
#if defined(QUORIX_TEST_FAULTS_CAUGHT)
    struct sigaction action = {};
    struct sigaction old_segv = {};
    struct sigaction old_bus = {};
    action.sa_handler = on_fault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &old_segv);
    sigaction(SIGBUS, &action, &old_bus);
    if (sigsetjmp(g_fault, 1) == 0) {
        status = call();
        faulted = false;
    }
    sigaction(SIGSEGV, &old_segv, nullptr);
    sigaction(SIGBUS, &old_bus, nullptr);
#else
    status = call();
    faulted = false;
#endif
    if (faulted) return kFaulted;
    return status == -1 ? kRefused : "returned " + std::to_string(status);
}

TEST(Verify, EqualOnlyWhenEveryByteIs) {
    const Bytes a = random_bytes(96, 19);
    struct Case {
        std::size_t differ_at;  // SIZE_MAX: equal
        std::size_t bytes;
        int want;
    };
    const Case cases[] = {
        {SIZE_MAX, 96, 0}, {0, 96, -1}, {47, 96, -1},
        {95, 96, -1},      {95, 95, 0},  // the difference lies past the compared bytes
        {SIZE_MAX, 1, 0},  {0, 1, -1},  {SIZE_MAX, 0, 0},
    };
    for (const Case &c : cases) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes b = a;
            if (c.differ_at != SIZE_MAX) b[c.differ_at] ^= flip;
            EXPECT_EQ(quorix768_verify(a.data(), b.data(), c.bytes), c.want)
                << "difference at " << c.differ_at << " of " << c.bytes << ", bits " << int(flip);
        }
    }
    EXPECT_EQ(quorix768_verify(nullptr, a.data(), 1), -1);
    EXPECT_EQ(quorix768_verify(a.data(), nullptr, 1), -1);
    EXPECT_EQ(quorix768_verify(nullptr, nullptr, 0), 0);
}

// quorix768_verify reads every byte wherever the inputs differ, so its time
// cannot tell where.  The last of the bytes compared lies on a page the
// process may not read: a comparison that reads them all faults there,
// whichever byte differs first, while one that stops at a difference returns.
// (Only where the fault can be caught.)
#if defined(QUORIX_TEST_FAULTS_CAUGHT)
TEST(Verify, ReadsEveryByteWhereverTheInputsDiffer) {
    GuardedArea area(1);
    ASSERT_TRUE(area.ok());
    constexpr std::size_t kBytes = 96;
    uint8_t *guarded = area.end() - (kBytes - 1);  // its last byte is the guard page's first
    const Bytes zeros(kBytes, 0);
    for (std::size_t differ_at : {std::size_t{0}, std::size_t{1}, std::size_t{47}, kBytes - 2}) {
        std::memset(guarded, 0, kBytes - 1);
        guarded[differ_at] = 0x5A;
        EXPECT_EQ(outcome([&] { return quorix768_verify(guarded, zeros.data(), kBytes); }),
                  kFaulted)
            << "difference at " << differ_at;
        EXPECT_EQ(outcome([&] { return quorix768_verify(zeros.data(), guarded, kBytes); }),
                  kFaulted)
            << "difference at " << differ_at << ", the guarded bytes second";
    }
}
#endif

TEST(Wipe, LeavesNothingAndHmacStateRefusesAfterwards) {
    const Bytes msg = random_bytes(100, 20);
    quorix768_state s;
    quorix768_init(&s);
    ASSERT_EQ(quorix768_update(&s, msg.data(), 70), 0);
    quorix768_wipe(&s);
    const quorix768_state zero{};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
    quorix768_wipe(nullptr);

    quorix768_hmac_state h;
    ASSERT_EQ(quorix768_hmac_init(&h, "key", 3), 0);
    ASSERT_EQ(quorix768_hmac_update(&h, msg.data(), 10), 0);
    quorix768_hmac_wipe(&h);
    const quorix768_hmac_state hzero{};
    EXPECT_EQ(std::memcmp(&h, &hzero, sizeof h), 0);
    Bytes mac(96, 0xEE);
    EXPECT_EQ(quorix768_hmac_update(&h, msg.data(), 1), -1);
    EXPECT_EQ(quorix768_hmac_final(&h, mac.data()), -1);
    EXPECT_EQ(mac, Bytes(96, 0xEE));
    quorix768_hmac_wipe(nullptr);
}

// A wiped state and one that is all zeros (never initialised, or cleared by
// its owner) hold no message and name no implementation: every call that
// would hash with them refuses, leaving the state and the digest as they
// were, instead of running some implementation on what is left.  Initialised
// again, the state works.
TEST(Wipe, AStateWithoutAMessageRefusesEveryCall) {
    const Bytes msg = random_bytes(200, 24);
    const auto wiped = [&] {
        quorix768_state s;
        quorix768_init(&s);
        EXPECT_EQ(quorix768_update(&s, msg.data(), 70), 0);
        quorix768_wipe(&s);
        return s;
    };
    const auto zeroed = [] {
        quorix768_state s;
        std::memset(&s, 0, sizeof s);
        return s;
    };
    const Bytes untouched(96, 0xEE);
    const struct {
        const char *what;
        int (*call)(quorix768_state *, const Bytes &, Bytes &);
    } calls[] = {
        {"update", [](quorix768_state *s, const Bytes &m,
                      Bytes &) { return quorix768_update(s, m.data(), m.size()); }},
        {"update of 0 bytes", [](quorix768_state *s, const Bytes &m,
                                 Bytes &) { return quorix768_update(s, m.data(), 0); }},
        {"update_bits",
         [](quorix768_state *s, const Bytes &m, Bytes &) {
             return quorix768_update_bits(s, m.data(), 8 * m.size() - 3);
         }},
        {"update_bits of 0 bits", [](quorix768_state *s, const Bytes &,
                                     Bytes &) { return quorix768_update_bits(s, nullptr, 0); }},
        {"final",
         [](quorix768_state *s, const Bytes &, Bytes &d) { return quorix768_final(s, d.data()); }},
        {"update_many",
         [](quorix768_state *s, const Bytes &m, Bytes &) {
             quorix768_state *const states[] = {s};
             const void *const data[] = {m.data()};
             return quorix768_update_many(1, states, data, m.size());
         }},
        {"update_many of 0 bytes",
         [](quorix768_state *s, const Bytes &m, Bytes &) {
             quorix768_state *const states[] = {s};
             const void *const data[] = {m.data()};
             return quorix768_update_many(1, states, data, 0);
         }},
    };
    for (const bool wipe_it : {true, false}) {
        for (const auto &c : calls) {
            quorix768_state s = wipe_it ? wiped() : zeroed();
            const quorix768_state before = s;
            Bytes d = untouched;
            EXPECT_EQ(c.call(&s, msg, d), -1)
                << c.what << (wipe_it ? " after a wipe" : " when zero");
            EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << c.what;
            EXPECT_EQ(d, untouched) << c.what;
            EXPECT_EQ(quorix768_bit_length(&s), 0u) << c.what;
            quorix768_init(&s);
            ASSERT_EQ(quorix768_update(&s, msg.data(), msg.size()), 0) << c.what;
            EXPECT_EQ(to_hex(final_of(s)), to_hex(reference_digest(msg, 8 * msg.size()))) << c.what;
        }
    }
}

// ------------------------------------------------------------ lengths

// Every length is 64 bits wide.  A length past 2^32 bytes is recorded
// exactly in the state's count; given to one call where size_t has 32 bits,
// its bytes cannot be addressed, and every call that takes it refuses it
// with nothing changed, instead of reading it cut to 32 bits.
TEST(Lengths, PastFourGibibytesAreRecordedOrRefusedNeverCut) {
    const Bytes msg = random_bytes(64, 21);
    quorix768_state counted;
    quorix768_init(&counted);
    counted.private_bits = (uint64_t{1} << 35) - 8;  // as after 2^32 - 1 bytes (set by hand)
    ASSERT_EQ(quorix768_update(&counted, msg.data(), 2), 0);
    EXPECT_EQ(quorix768_bit_length(&counted), (uint64_t{1} << 35) + 8);
    ASSERT_EQ(quorix768_update_bits(&counted, msg.data(), 3), 0);
    EXPECT_EQ(quorix768_bit_length(&counted), (uint64_t{1} << 35) + 11);

    if constexpr (SIZE_MAX > UINT32_MAX) {
        // Such lengths are addressable here: hashing one would take seconds.
        return;
    }
    const uint64_t lengths[] = {
        uint64_t{1} << 35,        // 2^32 bytes
        (uint64_t{1} << 35) + 8,  // 2^32 + 1 bytes, read as 1 byte if cut
        (uint64_t{1} << 35) + 3,  // ends inside a byte
        uint64_t{1} << 40,        //
        UINT64_MAX - 8,           // the longest one-shot message
    };
    for (uint64_t bits : lengths) {
        quorix768_state s;
        quorix768_init(&s);
        const quorix768_state before = s;
        EXPECT_EQ(outcome([&] { return quorix768_update_bits(&s, msg.data(), bits); }), kRefused)
            << bits;
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << bits;
        EXPECT_EQ(quorix768_bit_length(&s), 0u) << bits;

        Bytes d(96, 0xEE);
        const Bytes untouched = d;
        EXPECT_EQ(outcome([&] { return CryptHash(768, msg.data(), bits, d.data()); }), kRefused)
            << bits;
        EXPECT_EQ(outcome([&] { return CryptHash_768(msg.data(), bits, d.data()); }), kRefused)
            << bits;
        for (const Implementation *impl : implementations())
            EXPECT_EQ(outcome([&] { return impl->crypt_hash_768(msg.data(), bits, d.data()); }),
                      kRefused)
                << impl->name << " " << bits;
        const void *messages[1] = {msg.data()};
        EXPECT_EQ(outcome([&] {
                      return quorix768_hash_many(1, messages, &bits,
                                                 reinterpret_cast<unsigned char(*)[96]>(d.data()));
                  }),
                  kRefused)
            << bits;
        EXPECT_EQ(d, untouched) << bits;
    }
}

TEST(Threads, TwoThreadsHashAtOnce) {
    const Bytes a = random_bytes(1 << 20, 15), b = random_bytes(1 << 20, 16);
    const Bytes da = reference_digest(a, 8 * a.size()), db = reference_digest(b, 8 * b.size());
    auto work = [](const Bytes &msg, const Bytes &expected, int *failures) {
        for (int round = 0; round < 8; ++round) {
            Bytes d(96);
            if (CryptHash(768, msg.data(), 8 * msg.size(), d.data()) != 0 || d != expected)
                ++*failures;
            quorix768_state s;
            quorix768_init(&s);
            int status = 0;
            for (std::size_t at = 0; at < msg.size(); at += 4096)
                status |= quorix768_update(&s, msg.data() + at, 4096);
            status |= quorix768_final(&s, d.data());
            if (status != 0 || d != expected) ++*failures;
        }
    };
    int fa = 0, fb = 0;
    std::thread ta(work, std::cref(a), std::cref(da), &fa),
        tb(work, std::cref(b), std::cref(db), &fb);
    ta.join();
    tb.join();
    EXPECT_EQ(fa, 0);
    EXPECT_EQ(fb, 0);
}

}  // namespace
}  // namespace quorix::test
