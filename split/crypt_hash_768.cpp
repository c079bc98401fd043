// C entry points of the split-function implementation.  They live apart from
// the steps so that a program can link several implementations' cores side
// by side and take the C names CryptHash_768 and Quorix_768 from one of them.
#include "common/quorix_impl.hpp"

QUORIX_DEFINE_C_ENTRY(split)
QUORIX_DEFINE_C_CORE_ENTRY(split)
