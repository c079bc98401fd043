/* Computes the HMAC of standard input under the key given as the argument,
 * with the quorix768 library's streaming HMAC, and prints it in hexadecimal.
 * Python's hmac.new(key, msg, quorix.quorix768).hexdigest() gives the same.
 *
 *     $ printf 'The quick brown fox jumps over the lazy dog' | ./quorix768_hmac_mini key
 *     d43d83ef07d9734f7fab0d0b0f2103f9579524b65f184ce03744dadb5f09898aa74de7df70e0f6d02b8b14bff9205e0664ed7a365255c4a29be5eeda566fcbd728148d3abacddd73d1dbe2ca7305d18c8eb7818c0a9dd158e7b5eb54e9a43057
 *
 * Build: cc -std=c99 quorix768_hmac_mini.c $(pkg-config --cflags --libs quorix768)
 * (A key on the command line is visible to other users of the machine: a
 * real program reads it from a file or a descriptor.)
 */
#include <quorix/quorix768.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    unsigned char buf[65536], mac[QUORIX768_DIGEST_BYTES];
    quorix768_hmac_state s;
    size_t n;
    int i;

    if (argc != 2) {
        fprintf(stderr, "usage: quorix768_hmac_mini KEY < MESSAGE\n");
        return 2;
    }
    if (quorix768_hmac_init(&s, argv[1], strlen(argv[1])) != 0) return 1;
    while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) {
        if (quorix768_hmac_update(&s, buf, n) != 0) {
            fprintf(stderr, "quorix768_hmac_mini: standard input: too long\n");
            quorix768_hmac_wipe(&s);
            return 1;
        }
    }
    if (ferror(stdin)) {
        perror("quorix768_hmac_mini: standard input");
        quorix768_hmac_wipe(&s); /* abandoned: its key material goes too */
        return 1;
    }
    if (quorix768_hmac_final(&s, mac) != 0) return 1; /* final also wipes s */
    for (i = 0; i < QUORIX768_DIGEST_BYTES; ++i) printf("%02x", mac[i]);
    printf("\n");
    return fflush(stdout) != 0 || ferror(stdout) ? 1 : 0;
}
