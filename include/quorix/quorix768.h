/*
 * quorix768: the Quorix_768 library.  Streaming (init / update / final), a
 * copy-free one-shot call, and the fastest implementation this processor can
 * run, chosen at run time.
 *
 * This header compiles as C99 and as C++ (the functions have C linkage).  It
 * also declares the one-shot entry points CryptHash, CryptHash_768 and
 * Quorix_768 (quorix/crypt_hash.h); in this library they allocate nothing
 * and never copy the message.
 *
 * Bit order: a message is bytes plus a length in bits, most significant bit
 * first; a partial last byte is left-aligned and its unused low bits are
 * ignored (see quorix/crypt_hash.h).
 *
 * Example (error checks left out):
 *
 *     quorix768_state s;
 *     unsigned char digest[QUORIX768_DIGEST_BYTES];
 *     quorix768_init(&s);
 *     quorix768_update(&s, "ab", 2);
 *     quorix768_update(&s, "c", 1);
 *     quorix768_final(&s, digest);     (the digest of "abc")
 *
 * ABI: the size and layout of quorix768_state are part of the library's
 * binary interface.  Any change to them changes the SONAME (the major
 * version), so programs built against one layout never load another.
 */
#ifndef QUORIX_QUORIX768_H
#define QUORIX_QUORIX768_H

#include <stddef.h>
#include <stdint.h>

#include "quorix/crypt_hash.h"

#define QUORIX768_VERSION_MAJOR 1
#define QUORIX768_VERSION_MINOR 1
#define QUORIX768_VERSION_PATCH 0
#define QUORIX768_VERSION_STRING "1.1.0"

#define QUORIX768_DIGEST_BYTES 96
#define QUORIX768_BLOCK_BYTES 64

#ifdef __cplusplus
extern "C" {
#endif

/*
 * quorix768_state: one message being hashed.  A plain value of fixed size
 * with no heap memory behind it: allocate it anywhere (on the stack, inside
 * another struct, in an array) and copy it with memcpy or assignment to fork
 * the hash.  Its fields are private: use only the functions below.
 */
typedef struct quorix768_state {
    state_4x4 private_cells;          /* the 2048-bit state after the absorbed blocks */
    unsigned char private_buffer[64]; /* message bytes not yet absorbed */
    uint64_t private_bits;            /* message bits so far */
    uint32_t private_buffered;        /* bytes in private_buffer, 0 to 64 */
    uint32_t private_implementation;  /* which implementation runs this state */
} quorix768_state;

/*
 * quorix768_init: starts an empty message on the default implementation
 * (quorix768_implementation()).
 */
QUORIX_API void quorix768_init(quorix768_state *s);

/*
 * quorix768_init_named: starts an empty message on the implementation
 * `name` ("ref", "ct", "split", "aesni", "vaes").  Returns 0, or -1 when the
 * name is unknown or this processor cannot run it; the state is then
 * untouched.
 */
QUORIX_API int quorix768_init_named(quorix768_state *s, const char *name);

/*
 * quorix768_update: appends `bytes` whole bytes of `data`.  Any number of
 * calls with any sizes give the digest of the concatenation.
 * Returns 0, or -1 with the state unchanged when:
 *   - data is null and bytes is not 0 (unlike CryptHash, where a null
 *     message stands for zero bits);
 *   - an earlier update ended inside a byte;
 *   - the total length would pass 2^64 - 1 bits.
 * An update of 0 bytes is always accepted and changes nothing.
 */
QUORIX_API int quorix768_update(quorix768_state *s, const void *data, size_t bytes);

/*
 * quorix768_update_bits: appends the first `bits` bits of `data` (most
 * significant bit first; ceil(bits / 8) bytes are read, and the unused low
 * bits of a partial last byte are ignored).  Only the last update of a
 * message may end inside a byte: once the total length is not a whole number
 * of bytes, every further update of a non-zero length returns -1.  Otherwise
 * as quorix768_update.
 */
QUORIX_API int quorix768_update_bits(quorix768_state *s, const void *data, uint64_t bits);

/*
 * quorix768_final: writes the 96-byte digest of everything appended so far.
 * It does not change the state: updating may go on, and a later final gives
 * the digest of the longer message.  Returns 0, or -1 when s or digest is
 * null.
 */
QUORIX_API int quorix768_final(const quorix768_state *s, unsigned char digest[96]);

/* The name of the implementation that quorix768_init and the one-shot calls
 * use: the fastest one this processor and operating system support, or the
 * one named by the environment variable QUORIX768_IMPL when this processor
 * can run it.  Chosen once per process. */
QUORIX_API const char *quorix768_implementation(void);

/* 1 when this processor can run the implementation `name`, 0 otherwise
 * (also for unknown names and null). */
QUORIX_API int quorix768_supported(const char *name);

/* The library's version, "MAJOR.MINOR.PATCH"; it may differ from the
 * QUORIX768_VERSION_* of the header a program was built with. */
QUORIX_API const char *quorix768_version(void);

#ifdef __cplusplus
}
#endif

#endif /* QUORIX_QUORIX768_H */
