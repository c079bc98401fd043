// C entry point of the AES-NI implementation.  It offers CryptHash_768 only:
// the mode runs inside it, and there is no separately callable Quorix_768.
#include "common/quorix_impl.hpp"

QUORIX_DEFINE_C_ENTRY(aesni)
