/* Drives every entry point of the library with its secrets (the messages and
 * the HMAC keys) marked for a tracer that reports each branch and each
 * memory address that depends on them: valgrind's memcheck (the secrets
 * are undefined memory) or clang's MemorySanitizer (they are poisoned).
 * Lengths stay public.  Every result is declared public again before the
 * probe looks at it, so only what the library itself does with a secret
 * counts.
 *
 *   ct_probe <implementation>
 *
 * The one-shot, many-message and HMAC calls run on the library's default,
 * which QUORIX768_IMPL names (the probe sets it), and the streaming calls on
 * the implementation named.  Prints a checksum of every digest and MAC, the
 * same for every implementation.  Exit status: 0 when every call ran, 1 when
 * a wipe left a secret byte behind, 2 on a refused call or wrong use, 77
 * when this processor cannot run the implementation. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quorix/crypt_hash.h"
#include "quorix/quorix768.h"

#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#define PROBE_MEMORY_SANITIZER 1
#endif
#endif

#if defined(PROBE_MEMORY_SANITIZER)
#include <sanitizer/msan_interface.h>
#define MARK_SECRET(p, n) __msan_poison((p), (n))
#define MARK_PUBLIC(p, n) __msan_unpoison((p), (n))
/* The offset of the first secret byte, or -1. */
#define FIRST_SECRET(p, n) ((long)__msan_test_shadow((p), (n)))
#else
#include <valgrind/memcheck.h>
#define MARK_SECRET(p, n) VALGRIND_MAKE_MEM_UNDEFINED((p), (n))
#define MARK_PUBLIC(p, n) VALGRIND_MAKE_MEM_DEFINED((p), (n))
static long first_secret(const void *p, size_t n) {
    /* Without valgrind this finds nothing, as every byte is defined. */
    const unsigned long at = VALGRIND_CHECK_MEM_IS_DEFINED(p, n);
    return at == 0 ? -1 : (long)(at - (unsigned long)p);
}
#define FIRST_SECRET(p, n) first_secret((p), (n))
#endif

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

static unsigned char message[2048];
static unsigned char key[256];
static unsigned long long checksum = 1469598103934665603ull;
static int status = 0;

/* A result: declared public, then folded into the checksum. */
static void record(unsigned char *out, size_t n) {
    size_t i;
    MARK_PUBLIC(out, n);
    for (i = 0; i < n; ++i) checksum = (checksum ^ out[i]) * 1099511628211ull;
}

static void refused(const char *what) {
    fprintf(stderr, "ct_probe: %s refused\n", what);
    exit(2);
}

/* A state that should hold nothing secret any more. */
static void no_secret_left(const char *what, const void *p, size_t n) {
    const long at = FIRST_SECRET(p, n);
    if (at >= 0) {
        fprintf(stderr, "ct_probe: %s left a secret byte at offset %ld of %zu\n", what, at, n);
        status = 1;
    }
}

static void one_shot(void) {
    static const uint64_t bits[] = {0, 5, 8, 511, 512, 1000, 4096, 8 * 1000 - 3};
    static const size_t bytes[] = {0, 1, 64, 65, 300};
    unsigned char digest[QUORIX768_DIGEST_BYTES];
    size_t k;
    state_4x4 work;
    for (k = 0; k < COUNT(bits); ++k) {
        if (CryptHash(768, message, bits[k], digest) != 0) refused("CryptHash");
        record(digest, sizeof digest);
        /* The prepared-buffer form reads the message in place too. */
        Quorix_768(message, bits[k], digest, &work);
        record(digest, sizeof digest);
    }
    for (k = 0; k < COUNT(bytes); ++k) {
        if (quorix768_hash(message, bytes[k], digest) != 0) refused("quorix768_hash");
        record(digest, sizeof digest);
    }
}

/* Updates of every size class: into an empty buffer, within it, filling it,
 * whole blocks in place, and a last partial byte. */
static void streaming(const char *name) {
    static const size_t pieces[] = {100, 1, 27, 64, 200, 7};
    unsigned char digest[QUORIX768_DIGEST_BYTES];
    quorix768_state s;
    size_t k, at = 0;
    if (quorix768_init_named(&s, name) != 0) refused("quorix768_init_named");
    for (k = 0; k < COUNT(pieces); ++k) {
        if (quorix768_update(&s, message + at, pieces[k]) != 0) refused("quorix768_update");
        at += pieces[k];
        if (quorix768_final(&s, digest) != 0) refused("quorix768_final");
        record(digest, sizeof digest);
    }
    if (quorix768_update_bits(&s, message + at, 8 * 5 + 3) != 0) refused("quorix768_update_bits");
    if (quorix768_final(&s, digest) != 0) refused("quorix768_final");
    record(digest, sizeof digest);
    quorix768_wipe(&s);
    no_secret_left("quorix768_wipe", &s, sizeof s);
}

/* Messages of unequal lengths, so that lanes end at different block counts
 * and take new jobs; two messages take the two-lane path where there is
 * one. */
static void many_messages(void) {
    static const uint64_t bits[] = {8 * 1500, 0,           3,       8 * 63, 8 * 64,
                                    8 * 65,   8 * 129 - 5, 8 * 700, 8};
    const void *messages[COUNT(bits)];
    unsigned char digests[COUNT(bits)][QUORIX768_DIGEST_BYTES];
    size_t k;
    for (k = 0; k < COUNT(bits); ++k) messages[k] = message + 37 * k;
    if (quorix768_hash_many(COUNT(bits), messages, bits, digests) != 0)
        refused("quorix768_hash_many");
    if (quorix768_hash_many(2, messages + 5, bits + 5, digests) != 0)
        refused("quorix768_hash_many");
    record(&digests[0][0], sizeof digests);
}

/* States holding different amounts of buffered bytes (none, some, a full
 * block waiting) take the same update, twice, one of them on another
 * implementation than the rest: QUORIX_CT_PROBE_OTHER, a portable
 * constant-time one (a compile definition from the build's registry; empty
 * where the build has none). */
static void many_states(const char *name) {
    static const char other[] = QUORIX_CT_PROBE_OTHER;
    static const size_t buffered[] = {0, 17, 40, 63, 64, 129};
    quorix768_state states[COUNT(buffered)];
    quorix768_state *pointers[COUNT(buffered)];
    const void *data[COUNT(buffered)];
    unsigned char digest[QUORIX768_DIGEST_BYTES];
    size_t k;
    for (k = 0; k < COUNT(buffered); ++k) {
        if (quorix768_init_named(&states[k], k == 2 && *other ? other : name) != 0)
            refused("quorix768_init_named");
        if (quorix768_update(&states[k], message + k, buffered[k]) != 0)
            refused("quorix768_update");
        pointers[k] = &states[k];
        data[k] = message + 300 + 11 * k;
    }
    if (quorix768_update_many(COUNT(buffered), pointers, data, 150) != 0 ||
        quorix768_update_many(COUNT(buffered), pointers, data, 10) != 0)
        refused("quorix768_update_many");
    for (k = 0; k < COUNT(buffered); ++k) {
        if (quorix768_final(&states[k], digest) != 0) refused("quorix768_final");
        record(digest, sizeof digest);
    }
}

/* Keys shorter than the block, of one block, and longer (hashed first). */
static void hmac(void) {
    static const size_t key_bytes[] = {20, 64, 65, 200};
    static const size_t message_bytes[] = {0, 100, 1000};
    unsigned char mac[QUORIX768_DIGEST_BYTES];
    quorix768_hmac_state s;
    size_t k, m;
    for (k = 0; k < COUNT(key_bytes); ++k)
        for (m = 0; m < COUNT(message_bytes); ++m) {
            if (quorix768_hmac(key, key_bytes[k], message, message_bytes[m], mac) != 0)
                refused("quorix768_hmac");
            record(mac, sizeof mac);
        }
    for (k = 0; k < COUNT(key_bytes); ++k) {
        if (quorix768_hmac_init(&s, key, key_bytes[k]) != 0 ||
            quorix768_hmac_update(&s, message, 30) != 0 ||
            quorix768_hmac_update(&s, message + 30, 500) != 0 || quorix768_hmac_final(&s, mac) != 0)
            refused("the streaming HMAC");
        no_secret_left("quorix768_hmac_final", &s, sizeof s);
        record(mac, sizeof mac);
    }
    if (quorix768_hmac_init(&s, key, 200) != 0 || quorix768_hmac_update(&s, message, 100) != 0)
        refused("the streaming HMAC");
    quorix768_hmac_wipe(&s);
    no_secret_left("quorix768_hmac_wipe", &s, sizeof s);
}

/* Two secret MACs, equal and differing in the first, a middle and the last
 * byte: only the verdict may become public. */
static void verify(void) {
    static const size_t differ_at[] = {0, 47, 95};
    unsigned char a[QUORIX768_DIGEST_BYTES], b[QUORIX768_DIGEST_BYTES];
    unsigned char verdicts[1 + COUNT(differ_at)];
    size_t k;
    int v;
    memcpy(a, message, sizeof a);
    memcpy(b, message, sizeof b);
    v = quorix768_verify(a, b, sizeof a);
    MARK_PUBLIC(&v, sizeof v);
    verdicts[0] = (unsigned char)(v == 0);
    for (k = 0; k < COUNT(differ_at); ++k) {
        memcpy(b, message, sizeof b);
        b[differ_at[k]] ^= 0x10;
        v = quorix768_verify(a, b, sizeof a);
        MARK_PUBLIC(&v, sizeof v);
        verdicts[1 + k] = (unsigned char)(v != 0);
    }
    for (k = 0; k < sizeof verdicts; ++k)
        if (!verdicts[k]) refused("quorix768_verify (wrong verdict)");
    record(verdicts, sizeof verdicts);
}

int main(int argc, char **argv) {
    size_t i;
    if (argc != 2) {
        fprintf(stderr, "usage: ct_probe <implementation>\n");
        return 2;
    }
    /* Before any call: the library reads it once, on first use. */
    if (setenv("QUORIX768_IMPL", argv[1], 1) != 0) return 2;
    if (!quorix768_supported(argv[1])) {
        fprintf(stderr, "ct_probe: this processor cannot run %s\n", argv[1]);
        return 77;
    }
    if (strcmp(quorix768_implementation(), argv[1]) != 0) {
        fprintf(stderr, "ct_probe: the library's default is %s, not %s\n",
                quorix768_implementation(), argv[1]);
        return 2;
    }
    for (i = 0; i < sizeof message; ++i) message[i] = (unsigned char)(i * 131 + 17);
    for (i = 0; i < sizeof key; ++i) key[i] = (unsigned char)(i * 29 + 101);
    MARK_SECRET(message, sizeof message);
    MARK_SECRET(key, sizeof key);

    one_shot();
    streaming(argv[1]);
    many_messages();
    many_states(argv[1]);
    hmac();
    verify();
    printf("%016llx\n", checksum);
    /* Before MemorySanitizer's exit after recovered reports, which skips
     * the flush at exit. */
    fflush(stdout);
    return status;
}
