/* Hashes a message that valgrind's memcheck is told is undefined (secret):
 * every branch or memory address that depends on it is then reported.  The
 * digest is declared defined again before it is printed, so only what the
 * hash itself does with the message counts.
 *   ct_probe <implementation> | ct_probe oneshot
 * "oneshot" runs the library's copy-free CryptHash on its default choice
 * (QUORIX768_IMPL picks it); a name runs the streaming API on that one. */
#include <stdio.h>
#include <string.h>
#include <valgrind/memcheck.h>

#include "quorix/quorix768.h"

int main(int argc, char **argv) {
    static unsigned char msg[1000];
    unsigned char digest[QUORIX768_DIGEST_BYTES];
    const uint64_t lengths[] = {0, 5, 8, 511, 512, 1000, 4096, 8 * 1000 - 3};
    size_t i, k;
    if (argc != 2) return 2;
    for (i = 0; i < sizeof msg; ++i) msg[i] = (unsigned char)(i * 131 + 17);
    for (k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
        VALGRIND_MAKE_MEM_UNDEFINED(msg, sizeof msg);
        if (strcmp(argv[1], "oneshot") == 0) {
            if (CryptHash(768, msg, lengths[k], digest) != 0) return 2;
        } else {
            quorix768_state s;
            if (quorix768_init_named(&s, argv[1]) != 0) return 77;
            if (quorix768_update(&s, msg, 100) != 0 ||
                quorix768_update_bits(&s, msg + 100, lengths[k]) != 0 ||
                quorix768_final(&s, digest) != 0)
                return 2;
        }
        VALGRIND_MAKE_MEM_DEFINED(digest, sizeof digest);
        printf("%02x", digest[0]);
    }
    printf("\n");
    return 0;
}
