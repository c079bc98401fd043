// C entry point of the VAES implementation: CryptHash_768 only, like the
// AES-NI implementation.
#include "common/quorix_impl.hpp"

QUORIX_DEFINE_C_ENTRY(vaes)
