# Cross build for 32-bit Arm (ARMv7-A, hard-float ABI) with Debian's cross
# compiler (g++-arm-linux-gnueabihf); the tests run under qemu-arm
# (qemu-user), whose default model has NEON for vperm.  The portable code and
# vperm, and no benchmarks: no cycle counter is readable from user space on
# every ARMv7 processor.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QUORIX_CROSS_TRIPLE arm-linux-gnueabihf)
set(QUORIX_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
