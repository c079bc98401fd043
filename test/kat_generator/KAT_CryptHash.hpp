// Known-answer files of Quorix_768: the text record writers and the four
// suites that write output/KAT_*_Quorix_768.txt in the working directory.
//
// Record format (ASCII, every line ends in a single line feed, bytes as two
// upper-case hex digits each, in memory order):
//   full message      Msg_Len = <bits>
//                     Msg = <hex of the message; a partial last byte keeps
//                           only its leading bits>
//   partial message   Msg_Len = <bits>
//                     Msg_Seed = <hex of the 64-byte generator seed, or nothing>
//                     Msg_Exp = <hex of bytes 0..7> .... <hex of the last 8 whole bytes>
//   digest            Dst_Len = 768
//                     Dst = <hex of the 96 digest bytes, or nothing>
// and an empty line after the digest closes each record.
#pragma once

#include <stdint.h>
#include <stdio.h>

// Algorithm instance name: part of every KAT file name.
inline constexpr char kKatInstanceName[] = "Quorix_768";
// The folder, relative to the working directory, that receives the files.
inline constexpr char kKatFolder[] = "output";

extern "C" {

// The writers only format; they never open, flush or close the stream and do
// not check the stream's results (the suites check the stream as a whole).

// Full message part: `message` holds ceil(bitlen / 8) bytes.
void fprint_message_full(FILE *file, const uint8_t *message, uint64_t bitlen);

// Partial message part for a message of at least 64 whole bytes: its first
// and last eight whole bytes and, when `seed` is not null, the 64-byte seed
// of the generator that made it.
void fprint_message_partial(FILE *file, const uint8_t *message, uint64_t bitlen,
                            const uint8_t *seed);

// Digest part of a 768-bit digest (96 bytes), or with an empty Dst line when
// `digest` is null.
void fprint_digest(FILE *file, const uint8_t *digest);

// Makes sure the folder `name` exists (mode 0755 when created).  0 when it
// was created or already exists and can be reached, non-zero otherwise.
int create_directory(const char *name);

// The suites.  Each writes one file and prints its errors to standard error.
// The file is written under a temporary name (output/.<file name>.XXXXXX) and
// renamed to its final name when complete; a suite that fails removes it, as
// do the termination signals, and a suite removes those that runs killed
// outright left in the folder (kat_platform.hpp).
// Result: 0 the file was written completely; -1 the folder or the file could
// not be created, opened, completely written or renamed; -2 a buffer could
// not be allocated or the generator could not be instantiated; -3 CryptHash
// failed.
int gen_KAT_2_12(void);  // every length from 0 to 4096 bits
int gen_KAT_2_23(void);  // 2^23 bits: all zero, all one, random
int gen_KAT_2_33(void);  // 2^33 bits: all zero, all one, random (1 GiB and the hash's copy)
int gen_KAT_Loop(void);  // a random 8192-bit message and a chain of one million hashes
}
