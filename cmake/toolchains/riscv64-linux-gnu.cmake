# Cross build for 64-bit RISC-V with Debian's cross compiler
# (g++-riscv64-linux-gnu); the tests run under qemu-riscv64 (qemu-user).
# Portable code only; the benchmarks read the time CSR (rdtime).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(QUORIX_CROSS_TRIPLE riscv64-linux-gnu)
set(QUORIX_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
