# The implementation x tool matrix.  An implementation is declared once with
# quorix_implementation(); every tool declared afterwards with quorix_tool()
# is built against every implementation, as <tool>_<implementation>.

# Flags of every hash unit: they link into plain C programs, so no C++
# runtime, and only the C entry points are visible outside the object.
# gcc's loop and SLP vectorisers turn the table-driven scalar rounds into
# slower vector code, so they are off for these units.  Measured with gcc 12
# at 64 KiB (best of six, TSC ticks per byte, ref / split): -O2 39 / 63,
# -O3 34 / 39, -O3 -fno-tree-vectorize (the release build) 34 / 34.
set(QUORIX_HASH_UNIT_FLAGS -fno-exceptions -fno-rtti -fvisibility=hidden -fno-tree-vectorize)

# quorix_implementation(NAME <name>
#     CORE <sources>            namespaced implementation (quorix::<name>)
#     ENTRY <sources>           its C entry points (CryptHash_768, ...)
#     [HASH_ISA <flags>]        instruction-set flags of the hash units only
#     [PROGRAM_ISA <flags>]     instruction-set flags of its programs' tool code
#     [PROGRAM_NEEDS <features>] what PROGRAM_ISA needs from the processor
#                               (AVX2, AESNI); checked at program start
#                               together with what the implementation's own
#                               entry says its hash units need
#     [TESTS <sources>]         implementation-specific unit tests (baseline)
#     [ISA_TESTS <sources>])    test helpers built with HASH_ISA, called only
#                               after the tests' processor check
function(quorix_implementation)
  cmake_parse_arguments(Q "" "NAME" "CORE;ENTRY;HASH_ISA;PROGRAM_ISA;PROGRAM_NEEDS;TESTS;ISA_TESTS" ${ARGN})
  add_library(quorix_${Q_NAME}_core OBJECT ${Q_CORE})
  add_library(quorix_${Q_NAME}_entry OBJECT ${Q_ENTRY})
  foreach(lib quorix_${Q_NAME}_core quorix_${Q_NAME}_entry)
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_compile_options(${lib} PRIVATE ${QUORIX_HASH_UNIT_FLAGS} ${Q_HASH_ISA})
  endforeach()
  # The cores also go into the shared library.
  set_target_properties(quorix_${Q_NAME}_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set_property(GLOBAL APPEND PROPERTY QUORIX_CORES ${Q_NAME})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_LINK quorix_${Q_NAME}_core quorix_${Q_NAME}_entry)
  set_property(GLOBAL APPEND PROPERTY QUORIX_IMPLEMENTATIONS ${Q_NAME})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_PROGRAM_ISA "${Q_PROGRAM_ISA}")
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_PROGRAM_NEEDS "${Q_PROGRAM_NEEDS}")
  foreach(src IN LISTS Q_TESTS)
    set_property(GLOBAL APPEND PROPERTY QUORIX_IMPLEMENTATION_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/${src})
  endforeach()
  if(Q_ISA_TESTS AND QUORIX_TESTS)
    add_library(quorix_${Q_NAME}_isa_tests OBJECT ${Q_ISA_TESTS})
    target_include_directories(quorix_${Q_NAME}_isa_tests PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_compile_options(quorix_${Q_NAME}_isa_tests PRIVATE ${Q_HASH_ISA})
    set_property(GLOBAL APPEND PROPERTY QUORIX_IMPLEMENTATION_ISA_TESTS quorix_${Q_NAME}_isa_tests)
  endif()
endfunction()

# The names of PROGRAM_NEEDS as cpu::Feature constants (common/cpu_features.hpp).
set(QUORIX_FEATURE_AVX2 Avx2)
set(QUORIX_FEATURE_AESNI Aesni)

# quorix_write_implementation_list(): after every implementation is declared,
# the list of built implementations that common/implementations.hpp reads.
function(quorix_write_implementation_list)
  get_property(cores GLOBAL PROPERTY QUORIX_CORES)
  set(text "// Written by CMake: the implementations this build holds.\n")
  foreach(impl IN LISTS cores)
    string(APPEND text "QUORIX_IMPLEMENTATION(${impl})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/quorix_implementation_list.inc
    CONTENT "${text}")
endfunction()

# quorix_dispatching_implementation(NAME <name> LINK <library>)
# An implementation that is a whole library holding CryptHash itself (the
# run-time dispatching one): its programs link the library instead of an
# implementation's units and the shim, and their tool code stays baseline.
function(quorix_dispatching_implementation)
  cmake_parse_arguments(Q "" "NAME;LINK" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUORIX_IMPLEMENTATIONS ${Q_NAME})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_LINK ${Q_LINK})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_PROVIDES_CRYPTHASH ON)
endfunction()

# quorix_tool(NAME <tool> SOURCES <sources> FAIL_STATUS <status>
#     [LIBRARIES <libs>] [REF_DEFINITIONS <defs>]
#     [LIBRARY_SOURCES <sources>] [LIBRARY_DEFINITIONS <defs>])
# Builds <tool>_<impl> for every declared implementation: the tool's units
# (with the implementation's program ISA flags), crypt_hash_shim, and the
# implementation's core and entry units (or the dispatching library).  The
# LIBRARY_ sources and definitions are added to the programs built on the
# dispatching library only, whose tool code may use the library's interface.
function(quorix_tool)
  cmake_parse_arguments(Q "" "NAME;FAIL_STATUS"
    "SOURCES;LIBRARIES;REF_DEFINITIONS;LIBRARY_SOURCES;LIBRARY_DEFINITIONS" ${ARGN})
  get_property(impls GLOBAL PROPERTY QUORIX_IMPLEMENTATIONS)
  foreach(impl IN LISTS impls)
    set(prog ${Q_NAME}_${impl})
    get_property(isa GLOBAL PROPERTY QUORIX_${impl}_PROGRAM_ISA)
    get_property(needs GLOBAL PROPERTY QUORIX_${impl}_PROGRAM_NEEDS)

    get_property(link GLOBAL PROPERTY QUORIX_${impl}_LINK)
    get_property(has_crypthash GLOBAL PROPERTY QUORIX_${impl}_PROVIDES_CRYPTHASH)
    set(shim ${PROJECT_SOURCE_DIR}/crypt_hash_shim.cpp)
    set(library_sources)
    if(has_crypthash)
      set(shim)
      set(library_sources ${Q_LIBRARY_SOURCES})
    endif()

    add_library(${prog}_units OBJECT ${Q_SOURCES} ${library_sources} ${shim})
    target_include_directories(${prog}_units PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_compile_options(${prog}_units PRIVATE ${isa})
    target_compile_definitions(${prog}_units PRIVATE QUORIX_IMPLEMENTATION_NAME="${impl}")
    if(impl STREQUAL "ref" AND Q_REF_DEFINITIONS)
      target_compile_definitions(${prog}_units PRIVATE ${Q_REF_DEFINITIONS})
    endif()
    if(has_crypthash AND Q_LIBRARY_DEFINITIONS)
      target_compile_definitions(${prog}_units PRIVATE ${Q_LIBRARY_DEFINITIONS})
    endif()

    # The start-up processor check is compiled for the baseline processor.
    add_executable(${prog} ${PROJECT_SOURCE_DIR}/tools/cpu_check.cpp)
    target_include_directories(${prog} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${prog} PRIVATE QUORIX_PROGRAM="${prog}" QUORIX_FAIL_STATUS=${Q_FAIL_STATUS})
    set(need_bits 0)
    foreach(feature IN LISTS needs)
      string(APPEND need_bits "|quorix::cpu::k${QUORIX_FEATURE_${feature}}")
    endforeach()
    target_compile_definitions(${prog} PRIVATE "QUORIX_PROGRAM_NEEDS=(${need_bits})")
    if(NOT has_crypthash)
      target_compile_definitions(${prog} PRIVATE QUORIX_IMPLEMENTATION_NS=${impl})
    endif()
    target_link_libraries(${prog} PRIVATE ${prog}_units ${link} ${Q_LIBRARIES})
    set_target_properties(${prog} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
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
