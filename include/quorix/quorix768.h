/*
 * quorix768: the Quorix_768 library.  Streaming (init / update / final), a
 * copy-free one-shot call, HMAC, and the fastest implementation this
 * processor can run, chosen at run time.
 *
 * This header compiles as C99 and as C++ (the functions have C linkage).  It
 * defines no names outside the QUORIX768_ / quorix768_ prefixes except the
 * one-shot entry points CryptHash and CryptHash_768, which it declares as
 * quorix/crypt_hash.h does; in this library they allocate nothing and never
 * copy the message.  Quorix_768 and the cell types (cell128, state_4x4) are
 * declared in quorix/crypt_hash.h only.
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
 *     quorix768_hash("abc", 3, digest);  (the same, in one call)
 *
 *     unsigned char mac[QUORIX768_DIGEST_BYTES];
 *     quorix768_hmac("key", 3, "message", 7, mac);
 *     if (quorix768_verify(mac, received, sizeof mac) != 0) ... (reject)
 *
 * Every call that can fail returns 0 or -1 and is marked so that gcc and
 * clang warn when its result is ignored.
 *
 * ABI: the size and layout of quorix768_state and quorix768_hmac_state are
 * part of the library's binary interface.  Any change to them changes the
 * SONAME (the major version), so programs built against one layout never
 * load another.  Functions added in a minor version carry that version's
 * symbol version (QUORIX768_1.2, ...), so a program that uses them refuses
 * to start on an older library instead of failing later.
 */
#ifndef QUORIX_QUORIX768_H
#define QUORIX_QUORIX768_H

#include <stddef.h>
#include <stdint.h>

#if !defined(QUORIX_API)
#if defined(__GNUC__)
#define QUORIX_API __attribute__((visibility("default")))
#else
#define QUORIX_API
#endif
#endif

/* On a call whose -1 must not go unnoticed. */
#if defined(__GNUC__)
#define QUORIX768_CHECK_RESULT __attribute__((warn_unused_result))
#else
#define QUORIX768_CHECK_RESULT
#endif

#define QUORIX768_VERSION_MAJOR 1
#define QUORIX768_VERSION_MINOR 3
#define QUORIX768_VERSION_PATCH 0
#define QUORIX768_VERSION_STRING "1.3.0"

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
    uint64_t private_cells[32];       /* the 2048-bit state after the absorbed blocks */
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
 * `name`, one of those the library was built with for its processor family
 * ("ref" and "ct" everywhere; quorix768sum --help lists every name).
 * Returns 0, or -1 when the name is unknown or this processor cannot run it;
 * the state is then untouched.
 */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_init_named(quorix768_state *s, const char *name);

/*
 * quorix768_update: appends `bytes` whole bytes of `data`.  Any number of
 * calls with any sizes give the digest of the concatenation.  `data` may
 * overlap the state itself (even *s): the bytes are hashed as they were when
 * the call began.
 * Returns 0, or -1 with the state unchanged when:
 *   - data is null and bytes is not 0 (unlike CryptHash, where a null
 *     message stands for zero bits);
 *   - the state holds no message: it was wiped (quorix768_wipe) or is all
 *     zeros, and was not initialised since;
 *   - an earlier update ended inside a byte;
 *   - the total length would pass 2^64 - 1 bits.
 * An update of 0 bytes to a state that holds a message is always accepted
 * and changes nothing.
 */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_update(quorix768_state *s, const void *data,
                                                       size_t bytes);

/*
 * quorix768_update_bits: appends the first `bits` bits of `data` (most
 * significant bit first; ceil(bits / 8) bytes are read, and the unused low
 * bits of a partial last byte are ignored).  Only the last update of a
 * message may end inside a byte: once the total length is not a whole number
 * of bytes, every further update of a non-zero length returns -1.  A bit
 * count whose bytes cannot all be addressed (ceil(bits / 8) > SIZE_MAX, on a
 * 32-bit processor) is refused with -1 and the state unchanged, never cut
 * short.  Otherwise as quorix768_update.
 */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_update_bits(quorix768_state *s, const void *data,
                                                            uint64_t bits);

/*
 * quorix768_final: writes the 96-byte digest of everything appended so far.
 * It does not change the state: updating may go on, and a later final gives
 * the digest of the longer message.  Returns 0, or -1 with digest untouched
 * when s or digest is null or the state holds no message (wiped or all
 * zeros, as for quorix768_update).  The working copy of the state it makes
 * is wiped before it returns.
 */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_final(const quorix768_state *s,
                                                      unsigned char digest[96]);

/*
 * quorix768_wipe: overwrites the whole state with zeros in a way the
 * compiler cannot leave out, for a state that is abandoned while it holds
 * something secret.  The state holds nothing afterwards: quorix768_update,
 * quorix768_update_bits, quorix768_final and quorix768_update_many refuse it
 * (-1) until it is initialised again, as they refuse a state that is all
 * zeros.  A null s is ignored.  Since 1.3.
 */
QUORIX_API void quorix768_wipe(quorix768_state *s);

/*
 * quorix768_hash: the digest of `bytes` whole bytes of `data`, in one call
 * (CryptHash_768 takes a length in BITS; this takes bytes).  Returns 0, or
 * -1 with digest untouched when digest is null, data is null with bytes not
 * 0, or bytes * 8 would pass 2^64 - 9.  Since 1.3.
 */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_hash(const void *data, size_t bytes,
                                                     unsigned char digest[96]);

/*
 * quorix768_verify: compares `bytes` bytes of a and b in a time that depends
 * on `bytes` only, never on where they differ: the comparison to check a MAC
 * or a digest against the expected one (memcmp stops at the first
 * difference, which tells an attacker how much of a forged MAC was right).
 * Returns 0 when they are equal, -1 when they differ or a or b is null with
 * bytes not 0.  Since 1.3.
 */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_verify(const void *a, const void *b, size_t bytes);

/*
 * Many messages at once.  Hashing is a serial chain of rounds per message,
 * which leaves much of a wide processor idle; where the implementation in
 * use has lanes (quorix768_lanes() > 1), these calls run several messages
 * through one chain of instructions, and otherwise one after the other.
 * The results are exactly those of the one-message calls.  Since 1.2.
 *
 * quorix768_hash_many: the digests of `count` independent messages, message
 * i being the first bits[i] bits of messages[i] (as in CryptHash_768), into
 * digests[i].  Returns 0, or -1 with no digest written when messages, bits or
 * digests is null with count > 0, or any message is null with bits[i] > 0
 * (unlike CryptHash, a null message is refused here), longer than 2^64 - 9
 * bits, or longer than SIZE_MAX bytes.  count = 0 succeeds and does nothing.  A digest may overlap
 * its own message (it is written once that message has been read), never
 * another message: digests of earlier messages are written while later ones
 * are still read.
 */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_hash_many(
    size_t count, const void *const messages[], const uint64_t bits[],
    unsigned char digests[][QUORIX768_DIGEST_BYTES]);

/*
 * quorix768_update_many: appends `bytes` bytes of data[i] to states[i], for
 * each of `count` states, with exactly the effect of calling
 * quorix768_update(states[i], data[i], bytes) for each in turn.  The states
 * may hold different amounts of buffered data and run different
 * implementations.  Returns 0, or -1 with every state as it was when states
 * or data is null with count > 0, a state is null or listed twice, or
 * quorix768_update would refuse any of the updates.  count = 0 succeeds and
 * does nothing.  No data[i] may overlap any of the states.  The checks take
 * time linear in count and no memory: while they run, each listed state
 * carries a mark of its own, cleared before the call returns.
 */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_update_many(size_t count,
                                                            quorix768_state *const states[],
                                                            const void *const data[], size_t bytes);

/* How many messages the default implementation runs side by side in the
 * calls above: 1 when it has no lanes. */
QUORIX_API int quorix768_lanes(void);

/*
 * quorix768_bit_length: the length in bits of the message appended so far
 * (0 for a null state).  When it is not a multiple of 8 the message ended
 * inside a byte, and every further update of a non-zero length is refused;
 * otherwise a refused update is a null pointer or a total past 2^64 - 1
 * bits.  Since 1.2.
 */
QUORIX_API uint64_t quorix768_bit_length(const quorix768_state *s);

/*
 * HMAC (RFC 2104) over Quorix_768: H((K ^ opad) || H((K ^ ipad) || message))
 * with the hash's 64-byte block (QUORIX768_BLOCK_BYTES) and its 96-byte
 * digest as the MAC.  Since 1.2.
 *
 * The key K: a key of up to 64 bytes is padded with zero bytes to 64.  A
 * longer key is hashed first, and its 96-byte digest is then LONGER than the
 * block, a case RFC 2104 does not foresee: it is used as it is, padded and
 * truncated nowhere, so ipad and opad are 96 bytes long for such keys.  This
 * is what Python's hmac module does, so hmac.new(key, msg, quorix.quorix768)
 * gives the same MAC for every key.  Unlike HMAC over a hash whose digest
 * fits in the block, a long key and its digest are therefore different keys
 * (the 96-byte digest, given as a key, is longer than the block and is hashed
 * again).
 *
 * Every call returns 0, or -1 when a pointer is null with a non-zero length
 * (a null key or message of length 0 is the empty one), when the state or
 * the MAC buffer is null, or when the padded key and the message together
 * would pass 2^64 - 1 bits.
 * The MAC is written only on success.
 */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_hmac(const void *key, size_t key_len,
                                                     const void *msg, size_t msg_len,
                                                     uint8_t mac[QUORIX768_DIGEST_BYTES]);

/*
 * quorix768_hmac_state: one MAC being computed, a plain value like
 * quorix768_state (copy it to fork the MAC).  It holds material derived from
 * the key: quorix768_hmac_final wipes it; a state abandoned before its final
 * should be wiped by its owner with quorix768_hmac_wipe.  Its fields are
 * private.  Every call below wipes the copies of key material it makes.
 */
typedef struct quorix768_hmac_state {
    quorix768_state private_inner; /* H((K ^ ipad) || message so far) */
    quorix768_state private_outer; /* H(K ^ opad), waiting for the inner digest */
} quorix768_hmac_state;

/* quorix768_hmac_init: starts a MAC under `key` on the default
 * implementation.  Returns 0, or -1 (state untouched) when s is null or key
 * is null with a non-zero length. */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_hmac_init(quorix768_hmac_state *s, const void *key,
                                                          size_t key_len);

/* quorix768_hmac_update: appends `len` bytes of `msg`.  Returns 0, or -1
 * with the state unchanged (a null pointer with a length, a finalised state,
 * a message too long). */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_hmac_update(quorix768_hmac_state *s,
                                                            const void *msg, size_t len);

/* quorix768_hmac_final: writes the 96-byte MAC and wipes the state, which
 * then refuses every update and final (-1) until it is initialised again.
 * Returns 0, or -1 when s or mac is null (the state is then kept) or the
 * state was already finalised. */
QUORIX_API QUORIX768_CHECK_RESULT int quorix768_hmac_final(quorix768_hmac_state *s,
                                                           uint8_t mac[QUORIX768_DIGEST_BYTES]);

/* quorix768_hmac_wipe: wipes the state as quorix768_hmac_final does, without
 * a MAC: it then refuses every update and final until it is initialised
 * again.  A null s is ignored.  Since 1.3. */
QUORIX_API void quorix768_hmac_wipe(quorix768_hmac_state *s);

/*
 * The one-shot entry points of quorix/crypt_hash.h, declared here too so that
 * a program needs only this header (see there for the bit order).  bitlen is
 * a length in BITS; quorix768_hash takes bytes.  A message longer than
 * SIZE_MAX bytes (on a 32-bit processor) is refused with -1.
 */
QUORIX_API QUORIX768_CHECK_RESULT int CryptHash(int hashbitlen, const unsigned char *message,
                                                uint64_t bitlen, unsigned char *digest);
QUORIX_API QUORIX768_CHECK_RESULT int CryptHash_768(const unsigned char *message, uint64_t bitlen,
                                                    unsigned char *digest);

/* The name of the implementation that quorix768_init and the one-shot calls
 * use: the fastest one this processor and operating system support, or the
 * one named by the environment variable QUORIX768_IMPL when this processor
 * can run it.  Chosen once per process.  QUORIX768_IMPL and
 * QUORIX768_CPU_DISABLE are ignored in a process that runs with raised
 * privileges (set-user-ID, set-group-ID, file capabilities), as
 * secure_getenv ignores them. */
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
