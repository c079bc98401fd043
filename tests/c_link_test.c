/* A plain C99 program linked with Quorix_768.o and nothing of the package:
 * it hashes "abc" through CryptHash_768 and through Quorix_768 on a buffer it
 * prepares itself, and checks both against the known digest. */
#include <stdio.h>
#include <string.h>

#include "quorix/crypt_hash.h"

static const char expected[] =
    "5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b"
    "49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d"
    "84897e5892a2";

static int check(const char *what, const unsigned char *digest) {
    char hex[2 * QUORIX_768_DIGEST_BYTES + 1];
    int i;
    for (i = 0; i < QUORIX_768_DIGEST_BYTES; ++i) sprintf(hex + 2 * i, "%02x", digest[i]);
    if (strcmp(hex, expected) != 0) {
        printf("%s: got %s\n", what, hex);
        return 1;
    }
    return 0;
}

int main(void) {
    unsigned char digest[QUORIX_768_DIGEST_BYTES];
    unsigned char prepared[3 + 1 + QUORIX_768_SLACK_BYTES] = {'a', 'b', 'c', 0x80};
    state_4x4 state;
    int failures = 0;

    if (CryptHash_768((const unsigned char *)"abc", 24, digest) != 0) {
        puts("CryptHash_768 failed");
        return 1;
    }
    failures += check("CryptHash_768", digest);
    memset(digest, 0, sizeof digest);
    Quorix_768(prepared, 24, digest, &state);
    failures += check("Quorix_768", digest);
    if (failures == 0) puts("ok");
    return failures != 0;
}
