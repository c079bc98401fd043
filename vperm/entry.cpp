// C entry point of the vector-permute implementation.  Like the other
// vector implementations it offers CryptHash_768 only: the mode runs inside it.
#include "common/quorix_impl.hpp"

QUORIX_DEFINE_C_ENTRY(vperm)
