// The library's own copy of the split implementation.  A program that links
// the static library may define names of its own such as aesround or TE0,
// so the library must define none of the step names that
// libquorix768_split_steps exports: here the steps and tables have internal
// linkage (QUORIX_SPLIT_STEPS_PRIVATE, quorix/split_steps.h), and the
// implementation's entries live in a namespace of their own, so that this
// copy and the exported one link side by side in either order.  Plain
// preprocessing, so it builds the same with every toolchain.
//
// Everything the split unit includes is included first, so that the
// renaming below reaches the split unit's own text only.
#define QUORIX_SPLIT_STEPS_PRIVATE 1

#include "lib/split_in_library.hpp"

#include <cstdint>
#include <cstring>

#include "common/quorix_impl.hpp"
#include "common/quorix_mode.hpp"
#include "common/quorix_scalar.hpp"
#include "quorix/split_steps.h"

#define split QUORIX_SPLIT_IN_LIBRARY
#include "split/quorix_768_split.cpp"
#undef split
