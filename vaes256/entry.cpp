// C entry point of the 256-bit VAES implementation: CryptHash_768 only, like
// the other vector implementations.
#include "common/quorix_impl.hpp"

QUORIX_DEFINE_C_ENTRY(vaes256)
