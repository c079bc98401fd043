# Cross build for 32-bit x86 with Debian's cross compiler
# (g++-i686-linux-gnu).  Portable code only (the vector implementations are
# written for the sixteen vector registers of 64-bit mode); the benchmarks
# read the time-stamp counter.
#
# The programs are linked statically: an x86-64 host whose kernel runs
# 32-bit code runs them directly, and any other host under qemu-i386, which
# in Debian 12 hangs on a thread in a dynamically linked program but runs
# static ones.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUORIX_CROSS_TRIPLE i686-linux-gnu)
set(QUORIX_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Whether this host runs 32-bit x86 code itself, asked once with a static
# program that does nothing; where it does, the tests run the programs
# without an emulator.
if(NOT DEFINED QUORIX_HOST_RUNS_I686)
  set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/host_runs_i686)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.c "int main(void) { return 0; }\n")
  execute_process(COMMAND ${CMAKE_C_COMPILER} -static -o ${probe_dir}/probe ${probe_dir}/probe.c
    RESULT_VARIABLE built OUTPUT_QUIET ERROR_QUIET)
  set(runs OFF)
  if(built EQUAL 0)
    execute_process(COMMAND ${probe_dir}/probe RESULT_VARIABLE ran OUTPUT_QUIET ERROR_QUIET)
    if(ran EQUAL 0)
      set(runs ON)
    endif()
  endif()
  set(QUORIX_HOST_RUNS_I686 ${runs} CACHE BOOL "This host runs 32-bit x86 programs itself")
endif()
if(QUORIX_HOST_RUNS_I686)
  unset(CMAKE_CROSSCOMPILING_EMULATOR)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORIX_CROSS_QEMU})
endif()
