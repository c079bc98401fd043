# Cross build for 64-bit little-endian POWER with Debian's cross compiler
# (g++-powerpc64le-linux-gnu); the tests run under qemu-ppc64le (qemu-user),
# whose default model, a POWER9, has the vector crypto facility (the AES
# instructions of every ppc64le processor).  The benchmarks read the POWER
# time base.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(QUORIX_CROSS_TRIPLE powerpc64le-linux-gnu)
set(QUORIX_CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
