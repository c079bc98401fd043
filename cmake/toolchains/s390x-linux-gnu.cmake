# Cross build for IBM Z (s390x, big-endian) with Debian's cross compiler
# (g++-s390x-linux-gnu); the tests run under qemu-s390x (qemu-user), whose
# default model has the vector facility for vperm.  It proves the portable
# code and vperm on a big-endian processor.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QUORIX_CROSS_TRIPLE s390x-linux-gnu)
set(QUORIX_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
