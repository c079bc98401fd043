// C entry point of the POWER8 implementation.  Like the AES-NI one it offers
// CryptHash_768 only: the mode runs inside it.
#include "common/quorix_impl.hpp"

QUORIX_DEFINE_C_ENTRY(power8)
