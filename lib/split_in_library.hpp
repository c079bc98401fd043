// The namespace of the library's own copy of the split implementation
// (split_in_library.cpp); the library's table of implementations names it
// in place of quorix::split.  Its entry keeps the name "split".
#pragma once

#define QUORIX_SPLIT_IN_LIBRARY split_in_library
