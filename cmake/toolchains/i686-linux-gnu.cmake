# Cross build for 32-bit x86 with Debian's cross compiler
# (g++-i686-linux-gnu).  The portable code and vperm on SSSE3 (the AES
# implementations are written for the sixteen vector registers of 64-bit
# mode); the benchmarks read the time-stamp counter.
#
# The tests run the programs on the host itself, through the target root's
# dynamic loader, where the host's kernel runs 32-bit x86 code (x86-64 Linux
# normally does).  Elsewhere they would need qemu-i386, which in Debian 12
# hangs on the first thread of a dynamically linked program: the build
# then says so, every program the tests start reports that it cannot run
# (i686-no-host.sh), and scripts/test-all.sh leaves this target out.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUORIX_CROSS_TRIPLE i686-linux-gnu)
set(QUORIX_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(loader /usr/${QUORIX_CROSS_TRIPLE}/lib/ld-linux.so.2)
execute_process(COMMAND ${loader} --version RESULT_VARIABLE loader_status OUTPUT_QUIET ERROR_QUIET)
if(loader_status EQUAL 0)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${loader} --library-path /usr/${QUORIX_CROSS_TRIPLE}/lib)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/i686-no-host.sh)
  get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
  if(NOT in_try_compile AND NOT QUORIX_I686_WARNED)
    message(WARNING "This host does not run 32-bit x86 programs (${loader} does not start): "
                    "the i386 programs build, but no test can run them here")
    set(QUORIX_I686_WARNED ON CACHE INTERNAL "")
  endif()
endif()
