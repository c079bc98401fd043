// CryptHash: the package's one entry point.  It only dispatches on the
// digest length to the per-length function of whichever implementation the
// program was linked with; that function checks the rest (a null digest gets
// -1 from every CryptHash_768 this package builds).
#include "quorix/crypt_hash.h"

extern "C" int CryptHash(int hashbitlen, const unsigned char *message, uint64_t bitlen,
                         unsigned char *digest) {
    if (hashbitlen != QUORIX_768_DIGEST_BITS) return -1;
    return CryptHash_768(message, bitlen, digest);
}
