/* A C99 program with names of its own that a hash library might also use
 * (a struct cell128, an aesround, the T-tables), linked with the static
 * library: quorix768.h declares no cell types, and the library defines no
 * name outside its API, so this compiles, links and hashes "abc". */
#include <stdio.h>
#include <string.h>

struct cell128 {
    int mine;
};
typedef struct cell128 cell128;
typedef int state_4x4;

#include "quorix/quorix768.h"

int aesround(int x) { return x + 1; }
const int TE0[1] = {7};
int xor128 = 3, zero128 = 4, pad_message2 = 5;

static const char abc[] =
    "5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b"
    "49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d"
    "84897e5892a2";

int main(void) {
    unsigned char digest[QUORIX768_DIGEST_BYTES];
    char hex[2 * QUORIX768_DIGEST_BYTES + 1];
    cell128 c = {1};
    quorix768_state s;
    int i;
    quorix768_init(&s);
    if (quorix768_update(&s, "abc", 3) != 0 || quorix768_final(&s, digest) != 0) return 1;
    for (i = 0; i < QUORIX768_DIGEST_BYTES; ++i) sprintf(hex + 2 * i, "%02x", digest[i]);
    if (strcmp(hex, abc) != 0) {
        printf("digest of \"abc\": %s\n", hex);
        return 1;
    }
    return aesround(c.mine) + TE0[0] + xor128 + zero128 + pad_message2 == 21 ? 0 : 1;
}
