// C entry points of the constant-time implementation.
#include "common/quorix_impl.hpp"

QUORIX_DEFINE_C_ENTRY(ct)
QUORIX_DEFINE_C_CORE_ENTRY(ct)
