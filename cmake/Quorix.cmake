# The registry of implementations and the implementation x tool matrix.
#
# Each implementation folder declares its row with quorix_implementation():
# the processor families it is built for, its units, what they and its
# programs need, and the emulated processor models that lack it.  The one
# list of implementation folders is QUORIX_IMPLEMENTATION_FOLDERS in the top
# CMakeLists.txt.  Everything else reads the registry:
#   quorix_implementations(<var> [CORES])  the names built here, in table order
#   get_property(x GLOBAL PROPERTY QUORIX_<name>_<attribute>)
# and every tool declared with quorix_tool() is built against every
# implementation, as <tool>_<implementation>.

# The target processor (QUORIX_X86_64, QUORIX_AARCH64: what the compiler
# builds for, which the tools' counters and the emulated checks follow), and
# the processor family whose implementations are built, which is the target's
# unless overridden: a cache variable, so that a native build can be
# configured as another family would be (for example "generic" on x86-64:
# only the portable implementations).
set(quorix_family ${CMAKE_SYSTEM_PROCESSOR})
if(quorix_family MATCHES "^(x86_64|AMD64|amd64)$")
  set(quorix_family x86_64)
elseif(quorix_family MATCHES "^(aarch64|arm64|ARM64)$")
  set(quorix_family aarch64)
endif()
set(QUORIX_X86_64 OFF)
set(QUORIX_AARCH64 OFF)
if(quorix_family STREQUAL "x86_64")
  set(QUORIX_X86_64 ON)
elseif(quorix_family STREQUAL "aarch64")
  set(QUORIX_AARCH64 ON)
endif()
set(QUORIX_PROCESSOR_FAMILY ${quorix_family} CACHE STRING
  "Processor family whose implementations are built (x86_64, aarch64, or any other name for the portable ones only)")

# The internal include folders (the source tree, the public headers and the
# generated table), for every target inside the project.
add_library(quorix_internal INTERFACE)
target_include_directories(quorix_internal INTERFACE
  ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/generated)

# Flags of every hash unit: they link into plain C programs, so no C++
# runtime, and only the C entry points are visible outside the object.
# gcc's loop and SLP vectorisers turn the table-driven scalar rounds into
# slower vector code, so they are off for these units.  Measured with gcc 12
# at 64 KiB (best of six, TSC ticks per byte, ref / split): -O2 39 / 63,
# -O3 34 / 39, -O3 -fno-tree-vectorize (the release build) 34 / 34.
set(QUORIX_HASH_UNIT_FLAGS -fno-exceptions -fno-rtti -fvisibility=hidden -fno-tree-vectorize)

# quorix_implementation(NAME <name>
#     [PROCESSORS <families>]   built only for these families (default: all)
#     [REFERENCE]               the portable reference the others are
#                               compared with (exactly one row says so)
#     CORE <sources>            namespaced implementation (quorix::<name>)
#     ENTRY <sources>           its C entry points (CryptHash_768, ...)
#     [HASH_ISA <flags>]        instruction-set flags of the hash units only
#     [PROGRAM_ISA <flags>]     instruction-set flags of its programs' tool code
#     [PROGRAM_NEEDS <features>] what PROGRAM_ISA needs from the processor
#                               (AVX2, AESNI); checked at program start
#                               together with what the implementation's own
#                               entry says its hash units need
#     [OLD_CPUS <model|missing>...] emulated (qemu-user) models that lack
#                               what its programs need, each with the first
#                               feature missing as the refusal names it
#     [CAPABLE_CPU <model>])    an emulated model that runs them ("none"
#                               when qemu-user emulates none; default qemu64)
# Defines quorix_<name>_core and quorix_<name>_entry where the family is
# built; the folder's own additions test for the core target.
function(quorix_implementation)
  cmake_parse_arguments(Q "REFERENCE" "NAME;CAPABLE_CPU"
    "PROCESSORS;CORE;ENTRY;HASH_ISA;PROGRAM_ISA;PROGRAM_NEEDS;OLD_CPUS" ${ARGN})
  # Every row is known, also where its family is not built: a name the
  # library refuses here may be one another build holds.
  set_property(GLOBAL APPEND PROPERTY QUORIX_KNOWN_IMPLEMENTATIONS ${Q_NAME})
  if(Q_PROCESSORS AND NOT QUORIX_PROCESSOR_FAMILY IN_LIST Q_PROCESSORS)
    return()
  endif()
  add_library(quorix_${Q_NAME}_core OBJECT ${Q_CORE})
  add_library(quorix_${Q_NAME}_entry OBJECT ${Q_ENTRY})
  foreach(lib quorix_${Q_NAME}_core quorix_${Q_NAME}_entry)
    target_link_libraries(${lib} PUBLIC quorix_internal)
    target_compile_options(${lib} PRIVATE ${QUORIX_HASH_UNIT_FLAGS} ${Q_HASH_ISA})
  endforeach()
  # The cores also go into the shared library.
  set_target_properties(quorix_${Q_NAME}_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(NOT Q_CAPABLE_CPU)
    set(Q_CAPABLE_CPU qemu64)
  endif()
  set(Q_KIND core)
  set(Q_LINK quorix_${Q_NAME}_core quorix_${Q_NAME}_entry)
  set(Q_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QUORIX_IMPLEMENTATIONS ${Q_NAME})
  foreach(attribute KIND LINK DIR HASH_ISA PROGRAM_ISA PROGRAM_NEEDS OLD_CPUS CAPABLE_CPU)
    set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_${attribute} "${Q_${attribute}}")
  endforeach()
  if(Q_REFERENCE)
    set_property(GLOBAL PROPERTY QUORIX_REFERENCE ${Q_NAME})
  endif()
endfunction()

# quorix_dispatching_implementation(NAME <name> LINK <library>)
# An implementation that is a whole library holding CryptHash itself (the
# run-time dispatching one): its programs link the library instead of an
# implementation's units and the shim, and their tool code stays baseline.
function(quorix_dispatching_implementation)
  cmake_parse_arguments(Q "" "NAME;LINK" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUORIX_IMPLEMENTATIONS ${Q_NAME})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_KIND library)
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_LINK ${Q_LINK})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_CAPABLE_CPU qemu64)
endfunction()

# quorix_implementations(<var> [CORES]): the implementations declared so far,
# in the table's order; with CORES only those with their own units (the
# library's table), without the dispatching library.
function(quorix_implementations var)
  get_property(all GLOBAL PROPERTY QUORIX_IMPLEMENTATIONS)
  set(out)
  foreach(impl IN LISTS all)
    get_property(kind GLOBAL PROPERTY QUORIX_${impl}_KIND)
    if(NOT "CORES" IN_LIST ARGN OR kind STREQUAL "core")
      list(APPEND out ${impl})
    endif()
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# The names of PROGRAM_NEEDS as cpu::Feature constants (common/cpu_features.hpp).
set(QUORIX_FEATURE_AVX2 Avx2)
set(QUORIX_FEATURE_AESNI Aesni)

# quorix_write_implementation_list(): after every implementation is declared,
# the list of built implementations that common/implementations.hpp reads,
# and the names of every row, built here or not, for the texts that list
# them (quorix768sum's --help) and the tests.
function(quorix_write_implementation_list)
  quorix_implementations(cores CORES)
  set(text "// Written by CMake: the implementations this build holds.\n")
  foreach(impl IN LISTS cores)
    string(APPEND text "QUORIX_IMPLEMENTATION(${impl})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/quorix_implementation_list.inc
    CONTENT "${text}")
  get_property(known GLOBAL PROPERTY QUORIX_KNOWN_IMPLEMENTATIONS)
  list(JOIN known ", " names)
  list(JOIN known "\", \"" quoted)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/quorix_known_implementations.h CONTENT
"// Written by CMake: the name of every implementation row, built here or not.
#define QUORIX_KNOWN_IMPLEMENTATION_NAMES \"${names}\"
#define QUORIX_KNOWN_IMPLEMENTATION_LIST \"${quoted}\"
")
endfunction()

# quorix_tool(NAME <tool> SOURCES <sources> FAIL_STATUS <status>
#     [LIBRARIES <libs>] [REFERENCE_DEFINITIONS <defs>]
#     [LIBRARY_SOURCES <sources>] [LIBRARY_DEFINITIONS <defs>])
# Builds <tool>_<impl> for every declared implementation: the tool's units
# (with the implementation's program ISA flags), crypt_hash_shim, and the
# implementation's core and entry units (or the dispatching library).  The
# REFERENCE_ definitions are added to the program built on the reference
# implementation only; the LIBRARY_ sources and definitions to the programs
# built on the dispatching library only, whose tool code may use the
# library's interface.
function(quorix_tool)
  cmake_parse_arguments(Q "" "NAME;FAIL_STATUS"
    "SOURCES;LIBRARIES;REFERENCE_DEFINITIONS;LIBRARY_SOURCES;LIBRARY_DEFINITIONS" ${ARGN})
  quorix_implementations(impls)
  get_property(reference GLOBAL PROPERTY QUORIX_REFERENCE)
  foreach(impl IN LISTS impls)
    set(prog ${Q_NAME}_${impl})
    get_property(isa GLOBAL PROPERTY QUORIX_${impl}_PROGRAM_ISA)
    get_property(needs GLOBAL PROPERTY QUORIX_${impl}_PROGRAM_NEEDS)
    get_property(link GLOBAL PROPERTY QUORIX_${impl}_LINK)
    get_property(kind GLOBAL PROPERTY QUORIX_${impl}_KIND)
    set(shim ${PROJECT_SOURCE_DIR}/crypt_hash_shim.cpp)
    set(library_sources)
    if(kind STREQUAL "library")
      set(shim)
      set(library_sources ${Q_LIBRARY_SOURCES})
    endif()

    add_library(${prog}_units OBJECT ${Q_SOURCES} ${library_sources} ${shim})
    target_link_libraries(${prog}_units PRIVATE quorix_internal)
    target_compile_options(${prog}_units PRIVATE ${isa})
    target_compile_definitions(${prog}_units PRIVATE QUORIX_IMPLEMENTATION_NAME="${impl}")
    if(impl STREQUAL reference AND Q_REFERENCE_DEFINITIONS)
      target_compile_definitions(${prog}_units PRIVATE ${Q_REFERENCE_DEFINITIONS})
    endif()
    if(kind STREQUAL "library" AND Q_LIBRARY_DEFINITIONS)
      target_compile_definitions(${prog}_units PRIVATE ${Q_LIBRARY_DEFINITIONS})
    endif()

    # The start-up processor check is compiled for the baseline processor.
    add_executable(${prog} ${PROJECT_SOURCE_DIR}/tools/cpu_check.cpp)
    target_compile_definitions(${prog} PRIVATE QUORIX_PROGRAM="${prog}" QUORIX_FAIL_STATUS=${Q_FAIL_STATUS})
    set(need_bits 0)
    foreach(feature IN LISTS needs)
      string(APPEND need_bits "|quorix::cpu::k${QUORIX_FEATURE_${feature}}")
    endforeach()
    target_compile_definitions(${prog} PRIVATE "QUORIX_PROGRAM_NEEDS=(${need_bits})")
    if(kind STREQUAL "core")
      target_compile_definitions(${prog} PRIVATE QUORIX_IMPLEMENTATION_NS=${impl})
    endif()
    target_link_libraries(${prog} PRIVATE quorix_internal ${prog}_units ${link} ${Q_LIBRARIES})
    set_target_properties(${prog} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  endforeach()
endfunction()

# quorix_implementation_tests(<name> [SOURCES <sources>] [PROBE <sources>])
# In an implementation's tests/ folder (added by tests/ once the test
# binaries exist): SOURCES join the hash_tests binary as baseline code; the
# PROBE units are built with the implementation's HASH_ISA flags and are
# called only after the tests' processor check.
function(quorix_implementation_tests name)
  cmake_parse_arguments(Q "" "" "SOURCES;PROBE" ${ARGN})
  target_sources(hash_tests PRIVATE ${Q_SOURCES})
  if(Q_PROBE)
    get_property(isa GLOBAL PROPERTY QUORIX_${name}_HASH_ISA)
    add_library(quorix_${name}_probe OBJECT ${Q_PROBE})
    target_link_libraries(quorix_${name}_probe PRIVATE quorix_internal)
    target_compile_options(quorix_${name}_probe PRIVATE ${isa})
    target_link_libraries(hash_tests PRIVATE quorix_${name}_probe)
  endif()
endfunction()

# quorix_add_implementation_test_folders(): from tests/, once the test
# binaries and programs exist, every built implementation's tests/ folder.
function(quorix_add_implementation_test_folders)
  quorix_implementations(cores CORES)
  foreach(impl IN LISTS cores)
    get_property(dir GLOBAL PROPERTY QUORIX_${impl}_DIR)
    if(EXISTS ${dir}/tests/CMakeLists.txt)
      add_subdirectory(${dir}/tests ${CMAKE_CURRENT_BINARY_DIR}/${impl})
    endif()
  endforeach()
endfunction()

# GoogleTest: the installed package, or, when cross-compiling (Debian ships
# GoogleTest's sources in /usr/src/googletest but no libraries for other
# architectures), built from those sources for the target.
macro(quorix_find_gtest)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    set(QUORIX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
    if(NOT EXISTS ${QUORIX_GTEST_SOURCE_DIR}/CMakeLists.txt)
      message(FATAL_ERROR "GoogleTest not found (Debian package libgtest-dev); "
                          "configure with -DQUORIX_TESTS=OFF to build without the tests")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${QUORIX_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Its sources are not ours: our warning flags are not theirs to meet.
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
    if(NOT TARGET GTest::gtest_main)  # newer GoogleTest sources define them
      add_library(GTest::gtest_main ALIAS gtest_main)
      add_library(GTest::gtest ALIAS gtest)
    endif()
  endif()
  include(GoogleTest)
endmacro()
