# Cross build for 64-bit Arm with Debian's cross compiler
# (g++-aarch64-linux-gnu); the tests run under qemu-aarch64 (qemu-user),
# whose "max" model has the AES instructions that armv8 needs.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORIX_CROSS_TRIPLE aarch64-linux-gnu)
set(QUORIX_CROSS_QEMU qemu-aarch64 -cpu max)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
