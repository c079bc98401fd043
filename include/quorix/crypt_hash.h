/*
 * Quorix_768: a 768-bit hash over messages of any bit length.
 *
 * This header compiles as C99 and as C++ (the functions have C linkage).
 *
 * BIT ORDER -- READ THIS BEFORE HASHING A MESSAGE THAT IS NOT WHOLE BYTES
 * ----------------------------------------------------------------------
 * A message is a byte array plus a length in BITS.  Bit i of the message is
 * bit 7 - (i mod 8) of byte floor(i / 8): most significant bit first.  A
 * partial last byte is therefore LEFT-ALIGNED: the 3-bit message 1,0,1 is the
 * byte 0xA0 (binary 101xxxxx), not 0x05.  Exactly ceil(bitlen / 8) bytes are
 * read; the low bits of the last byte beyond the message are ignored.
 *
 * Ownership: the caller owns the message and the 96-byte digest buffer for
 * the duration of a call.  Nothing is retained between calls, no global state
 * is written, and the functions are reentrant.  The digest buffer is written
 * only when the call succeeds.
 *
 * The reference implementation uses table lookups indexed by secret data: it
 * is written to be checked, not to resist cache-timing attacks.
 */
#ifndef QUORIX_CRYPT_HASH_H
#define QUORIX_CRYPT_HASH_H

#include <stdint.h>

#if defined(__GNUC__)
#define QUORIX_API __attribute__((visibility("default")))
#else
#define QUORIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Digest length in bits and bytes of the only instance, Quorix_768. */
#define QUORIX_768_DIGEST_BITS 768
#define QUORIX_768_DIGEST_BYTES 96
/* Spare zero bytes after the message in a buffer prepared for Quorix_768. */
#define QUORIX_768_SLACK_BYTES 256

/* One 128-bit cell: low 64-bit word first.  The words are native integers
 * on every processor, in the state as everywhere else; bytes are converted
 * only where message bytes are absorbed (16 message bytes are the cell whose
 * two words they encode little-endian) and where the digest is written (each
 * output cell as its two words in little-endian byte order).  The initial
 * value is a table of words, so it needs no conversion.  Only on a
 * little-endian processor are a cell's 16 bytes in memory also its byte
 * string. */
typedef struct cell128 {
    uint64_t low;
    uint64_t high;
} cell128;

/* The 2048-bit hash state: cell 4 * row + column at byte offset 16 * index. */
typedef struct state_4x4 {
    cell128 cell[16];
} state_4x4;

/*
 * CryptHash: hashes `bitlen` bits of `message` into `digest`.
 *   hashbitlen  requested digest length; only 768 is accepted.
 *   message     ceil(bitlen / 8) readable bytes (see BIT ORDER above).  A
 *               null pointer stands for bitlen zero bits (the empty message
 *               when bitlen is 0).  Those zeros are hashed like any message:
 *               the time is linear in bitlen (about 2 ns per byte on a
 *               current x86), so a huge bitlen with a null message runs for
 *               as long as the same message in memory would.
 *   bitlen      message length in bits, any value.
 *   digest      96 writable bytes.
 * Returns 0 after writing the digest, -1 otherwise (hashbitlen is not 768,
 * digest is null, or the working copy of the message cannot be allocated);
 * on -1 nothing is written to `digest`.
 */
QUORIX_API int CryptHash(int hashbitlen, const unsigned char *message, uint64_t bitlen,
                         unsigned char *digest);

/*
 * CryptHash_768: CryptHash for the 768-bit digest.  Copies the message into
 * a zero-filled heap buffer of ceil(bitlen / 8) + 256 bytes, appends the
 * single padding bit and runs Quorix_768.  Returns 0, or -1 when digest is
 * null or that buffer cannot be allocated (digest untouched).
 */
QUORIX_API int CryptHash_768(const unsigned char *message, uint64_t bitlen, unsigned char *digest);

/*
 * Quorix_768: the hashing mode over a prepared buffer.
 *   prepared  the message bytes, the padding bit, then zeros, as
 *             CryptHash_768 builds them.  Bytes 0 .. ceil(bitlen / 8) - 1
 *             are read, nothing beyond: the core builds the last block in a
 *             copy and writes the padding bit there itself (clearing the
 *             unused low bits of a partial last byte, or putting 0x80 after a
 *             whole-byte message), so the pad byte of the buffer is never
 *             read.  A buffer prepared as CryptHash_768 prepares it gives the
 *             same digest either way.
 *   bitlen    the message length in bits.
 *   digest    96 bytes, written (never null: this call has no status).
 *   state     256 bytes of working storage, owned by the caller; overwritten
 *             with the initial value first, holds the final state afterwards.
 */
QUORIX_API void Quorix_768(const unsigned char *prepared, uint64_t bitlen, unsigned char *digest,
                           state_4x4 *state);

#ifdef __cplusplus
}
#endif

#endif /* QUORIX_CRYPT_HASH_H */
