// C entry points of the reference implementation.
#include "common/quorix_impl.hpp"

QUORIX_DEFINE_C_ENTRY(ref)
QUORIX_DEFINE_C_CORE_ENTRY(ref)
