/* Prints the implementation the library chose and the digest of "abc":
 * the dispatch tests run it as older processors would (qemu-user) and with
 * QUORIX768_IMPL set. */
#include <stdio.h>

#include "quorix/quorix768.h"

int main(void) {
    unsigned char d[QUORIX768_DIGEST_BYTES];
    int i;
    if (CryptHash(768, (const unsigned char *)"abc", 24, d) != 0) return 1;
    printf("%s ", quorix768_implementation());
    for (i = 0; i < QUORIX768_DIGEST_BYTES; ++i) printf("%02x", d[i]);
    printf("\n");
    return 0;
}
