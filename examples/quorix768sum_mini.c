/* Hashes standard input with the quorix768 library and prints the digest in
 * hexadecimal.
 *
 *     $ printf abc | ./quorix768sum_mini
 *     5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2
 *
 * Build: cc -std=c99 quorix768sum_mini.c $(pkg-config --cflags --libs quorix768)
 */
#include <quorix/quorix768.h>
#include <stdio.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(void) {
    unsigned char buf[65536], digest[QUORIX768_DIGEST_BYTES];
    quorix768_state s;
    size_t n;
    int i;

#ifdef _WIN32
    /* The bytes as they are: text mode would drop each CR before a LF and
     * stop at the first ^Z. */
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    quorix768_init(&s);
    while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) {
        if (quorix768_update(&s, buf, n) != 0) {
            fprintf(stderr, "quorix768sum_mini: standard input: too long\n");
            return 1;
        }
    }
    if (ferror(stdin)) {
        perror("quorix768sum_mini: standard input");
        return 1;
    }
    if (quorix768_final(&s, digest) != 0) return 1;
    for (i = 0; i < QUORIX768_DIGEST_BYTES; ++i) printf("%02x", digest[i]);
    printf("\n");
    return fflush(stdout) != 0 || ferror(stdout) ? 1 : 0;
}
