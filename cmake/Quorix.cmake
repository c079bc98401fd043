# The registry of implementations and the implementation x tool matrix.
#
# Each implementation folder declares its row with quorix_implementation():
# the processor families it is built for, its units, what is true of it
# (constant time, the processor features it needs and the masks that hide
# them, its instruction check, what valgrind runs of it, what the library
# needs from it), and the emulated processor models that lack what it
# needs.  The row's name is its folder's.  The one list of implementation
# folders is QUORIX_IMPLEMENTATION_FOLDERS in the top CMakeLists.txt.
# Everything else reads the registry:
#   quorix_implementations(<var> [CORES])  the names built here, in table order
#   get_property(x GLOBAL PROPERTY QUORIX_<name>_<attribute>)
# and every tool declared with quorix_tool() is built against every
# implementation, as <tool>_<implementation>.

# The target processor (QUORIX_X86_64, QUORIX_AARCH64: what the compiler
# builds for, which the tools' counters and the emulated checks follow), and
# the processor family whose implementations are built, which is the target's
# unless overridden: a cache variable, so that a native build can be
# configured as another family would be (for example "generic" on x86-64:
# only the portable implementations).  The families are x86_64, i386,
# aarch64, arm, s390x, ppc64le, riscv64 and wasm32.
set(quorix_family ${CMAKE_SYSTEM_PROCESSOR})
if(EMSCRIPTEN)
  set(quorix_family wasm32)  # Emscripten calls its target x86
elseif(quorix_family MATCHES "^(x86_64|AMD64|amd64)$")
  set(quorix_family x86_64)
elseif(quorix_family MATCHES "^(i[3-6]86|x86)$")
  set(quorix_family i386)
elseif(quorix_family MATCHES "^(aarch64|arm64|ARM64)$")
  set(quorix_family aarch64)
elseif(quorix_family MATCHES "^arm")
  set(quorix_family arm)
endif()
set(QUORIX_X86_64 OFF)
set(QUORIX_AARCH64 OFF)
if(quorix_family STREQUAL "x86_64")
  set(QUORIX_X86_64 ON)
elseif(quorix_family STREQUAL "aarch64")
  set(QUORIX_AARCH64 ON)
endif()
set(QUORIX_PROCESSOR_FAMILY ${quorix_family} CACHE STRING
  "Processor family whose implementations are built (x86_64, aarch64, ..., or any other name for the portable ones only)")

# The emulated processor model that every program of a family runs on, where
# a row names none (CAPABLE_CPU): qemu-user's baseline model.
set(QUORIX_BASELINE_CPU_x86_64 qemu64)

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

# quorix_implementation(CORE <sources> ENTRY <sources> [<fact>...]
#                       [FAMILY <families> <fact>...]...)
# The row of the implementation in the calling folder, named after it.
#   CORE <sources>          namespaced implementation (quorix::<name>)
#   ENTRY <sources>         its C entry points (CryptHash_768, ...)
#   PROCESSORS <families>   built only for these families (default: all)
#   REFERENCE               the portable reference the others are compared
#                           with (exactly one row, built everywhere)
#   CONSTANT_TIME           no branch or address depends on the message or
#                           the state: the tracers must find nothing (and
#                           must flag every row without it)
#   TRACERS <tracers>       which of the tracers (memcheck, msan) can run its
#                           code (default both)
#   VALGRIND <tools>        its programs (dump, kat) checked under valgrind
#   LIBRARY_COPY <namespace> the library holds a copy of its core of its own,
#                           built with QUORIX_LIBRARY_COPY=<namespace> (the
#                           unit's entries in that namespace), in place of
#                           the core itself
# The facts of a processor family, given before any FAMILY group for every
# family, or in a group for the families it names (FAMILY x86_64 i386 ...),
# which adds to the common lists and replaces a common ISA_CHECK or
# CAPABLE_CPU (TRACERS and VALGRIND may be given per family too):
#   HASH_ISA <flags>        instruction-set flags of the hash units
#   FEATURES <features>     what its hash units need from the processor, as
#                           cpu::Feature constants without the k (Aesni Avx);
#                           its entry's .needs must say the same
#   MASKS <mask|message>... QUORIX768_CPU_DISABLE names that hide one of
#                           them, each with what its programs then say they
#                           lack
#   ISA_CHECK <script> [<arguments>]  the check of its units' instructions,
#                           run as <script> <objdump> <arguments> <objects>
#                           (a path relative to the folder, or absolute)
#   PROGRAM_ISA <flags>     instruction-set flags of its programs' tool code
#   PROGRAM_NEEDS <features> what PROGRAM_ISA needs from the processor;
#                           checked at program start together with FEATURES
#   OLD_CPUS <model|missing>... emulated (qemu-user -cpu) models that lack
#                           what its programs need, each with the first
#                           feature missing as the refusal names it
#   CAPABLE_CPU <model>     an emulated model that runs them ("none" when
#                           qemu-user emulates none; default: the family's
#                           baseline model, QUORIX_BASELINE_CPU_<family>)
#   CHOSEN_ON <model[|masks]>... emulated models on which the library
#                           chooses it by itself, each with the
#                           QUORIX768_CPU_DISABLE list set there if given
# Defines quorix_<name>_core and quorix_<name>_entry where the family is
# built, and sets QUORIX_ROW (the name) and QUORIX_ROW_BUILT in the caller,
# for the folder's own additions.  The core units are built with the row's
# facts (QUORIX_ROW_NAME, QUORIX_ROW_NAMESPACE, QUORIX_ROW_NEEDS,
# QUORIX_ROW_CONSTANT_TIME), which QUORIX_DEFINE_IMPLEMENTATION checks its
# entry against at compile time.
set(quorix_row_options REFERENCE CONSTANT_TIME)
set(quorix_row_values LIBRARY_COPY CAPABLE_CPU)
set(quorix_row_lists PROCESSORS CORE ENTRY TRACERS VALGRIND HASH_ISA FEATURES MASKS ISA_CHECK
  PROGRAM_ISA PROGRAM_NEEDS OLD_CPUS CHOSEN_ON)
set(quorix_family_facts TRACERS VALGRIND HASH_ISA FEATURES MASKS ISA_CHECK PROGRAM_ISA PROGRAM_NEEDS
  OLD_CPUS CAPABLE_CPU CHOSEN_ON)
function(quorix_implementation)
  get_filename_component(name "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "The implementation folder ${name}/: its name is a C++ namespace's "
                        "(lower-case letters, digits and underscores)")
  endif()
  get_property(known GLOBAL PROPERTY QUORIX_KNOWN_IMPLEMENTATIONS)
  if(name IN_LIST known)
    message(FATAL_ERROR "${name}/ declares a second row named ${name}")
  endif()
  # Every row is known, also where its family is not built: a name the
  # library refuses here may be one another build holds.
  set_property(GLOBAL APPEND PROPERTY QUORIX_KNOWN_IMPLEMENTATIONS ${name})
  set(QUORIX_ROW ${name} PARENT_SCOPE)
  set(QUORIX_ROW_BUILT OFF PARENT_SCOPE)

  # The facts before the first FAMILY, for every family, and those of the
  # groups that name this family: lists add to the common ones, while an
  # instruction check or a capable model replaces the common one.
  set(common)
  set(family)
  set(in_group OFF)
  set(group_names OFF)
  set(group_matches OFF)
  foreach(word IN LISTS ARGN)
    if(word STREQUAL "FAMILY")
      set(in_group ON)
      set(group_names ON)
      set(group_matches OFF)
    elseif(group_names AND NOT word IN_LIST quorix_row_options AND NOT word IN_LIST quorix_row_values
           AND NOT word IN_LIST quorix_row_lists)
      if(word STREQUAL QUORIX_PROCESSOR_FAMILY)
        set(group_matches ON)
      endif()
    else()
      set(group_names OFF)
      if(in_group AND (word IN_LIST quorix_row_options OR word IN_LIST quorix_row_values
                       OR word IN_LIST quorix_row_lists) AND NOT word IN_LIST quorix_family_facts)
        message(FATAL_ERROR "${name}/: ${word} is a fact of the whole row, not of a FAMILY group")
      endif()
      if(NOT in_group)
        list(APPEND common "${word}")
      elseif(group_matches)
        list(APPEND family "${word}")
      endif()
    endif()
  endforeach()
  set(keywords "${quorix_row_values};${quorix_row_lists}")
  cmake_parse_arguments(Q "${quorix_row_options}" "${quorix_row_values}" "${quorix_row_lists}" ${common})
  cmake_parse_arguments(F "" "${quorix_row_values}" "${quorix_row_lists}" ${family})
  if(Q_UNPARSED_ARGUMENTS OR F_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${name}/: unknown words in its row: ${Q_UNPARSED_ARGUMENTS} ${F_UNPARSED_ARGUMENTS}")
  endif()
  foreach(fact IN LISTS keywords)
    if(NOT DEFINED F_${fact})
      continue()
    elseif(fact IN_LIST quorix_row_values OR fact STREQUAL "ISA_CHECK")
      set(Q_${fact} ${F_${fact}})
    else()
      list(APPEND Q_${fact} ${F_${fact}})
    endif()
  endforeach()
  if(Q_REFERENCE)
    get_property(reference GLOBAL PROPERTY QUORIX_REFERENCE)
    if(reference OR Q_PROCESSORS)
      message(FATAL_ERROR "${name}/: the reference is one row, built for every family")
    endif()
    set_property(GLOBAL PROPERTY QUORIX_REFERENCE ${name})
  endif()
  if(NOT DEFINED Q_TRACERS)
    set(Q_TRACERS memcheck msan)
  endif()
  if(Q_PROCESSORS AND NOT QUORIX_PROCESSOR_FAMILY IN_LIST Q_PROCESSORS)
    return()
  endif()

  set(needs 0)
  foreach(feature IN LISTS Q_FEATURES)
    string(APPEND needs "|::quorix::cpu::k${feature}")
  endforeach()
  set(constant_time false)
  if(Q_CONSTANT_TIME)
    set(constant_time true)
  endif()
  set(namespace ${name})
  set(copy)
  if(Q_LIBRARY_COPY)
    set(namespace ${Q_LIBRARY_COPY})
    set(copy quorix_${name}_library_copy)
  endif()
  add_library(quorix_${name}_core OBJECT ${Q_CORE})
  add_library(quorix_${name}_entry OBJECT ${Q_ENTRY})
  if(copy)
    add_library(${copy} OBJECT ${Q_CORE})
    target_compile_definitions(${copy} PRIVATE QUORIX_LIBRARY_COPY=${namespace})
  endif()
  foreach(lib quorix_${name}_core quorix_${name}_entry ${copy})
    target_link_libraries(${lib} PUBLIC quorix_internal)
    target_compile_options(${lib} PRIVATE ${QUORIX_HASH_UNIT_FLAGS} ${Q_HASH_ISA})
  endforeach()
  foreach(lib quorix_${name}_core ${copy})
    target_compile_definitions(${lib} PRIVATE QUORIX_ROW_NAME="${name}"
      "QUORIX_ROW_NEEDS=(${needs})" QUORIX_ROW_CONSTANT_TIME=${constant_time})
    # The cores also go into the shared library.
    set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endforeach()
  target_compile_definitions(quorix_${name}_core PRIVATE QUORIX_ROW_NAMESPACE=${name})
  if(copy)
    target_compile_definitions(${copy} PRIVATE QUORIX_ROW_NAMESPACE=${namespace})
    set(Q_LIBRARY_OBJECTS $<TARGET_OBJECTS:${copy}>)
  else()
    set(Q_LIBRARY_OBJECTS $<TARGET_OBJECTS:quorix_${name}_core>)
  endif()
  set(Q_LIBRARY_NAMESPACE ${namespace})

  if(Q_ISA_CHECK)
    list(GET Q_ISA_CHECK 0 script)
    cmake_path(ABSOLUTE_PATH script BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    list(REMOVE_AT Q_ISA_CHECK 0)
    set(Q_ISA_CHECK ${script} ${Q_ISA_CHECK})
  endif()
  if(NOT Q_CAPABLE_CPU)
    set(Q_CAPABLE_CPU ${QUORIX_BASELINE_CPU_${QUORIX_PROCESSOR_FAMILY}})
  endif()
  set(Q_KIND core)
  set(Q_LINK quorix_${name}_core quorix_${name}_entry)
  set(Q_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QUORIX_IMPLEMENTATIONS ${name})
  foreach(attribute KIND LINK DIR CONSTANT_TIME TRACERS VALGRIND LIBRARY_COPY LIBRARY_OBJECTS
                    LIBRARY_NAMESPACE HASH_ISA FEATURES MASKS ISA_CHECK PROGRAM_ISA PROGRAM_NEEDS
                    OLD_CPUS CAPABLE_CPU CHOSEN_ON)
    set_property(GLOBAL PROPERTY QUORIX_${name}_${attribute} "${Q_${attribute}}")
  endforeach()
  set(QUORIX_ROW_BUILT ON PARENT_SCOPE)
endfunction()

# quorix_dispatching_implementation(NAME <name> LINK <library> [VALGRIND <tools>])
# An implementation that is a whole library holding CryptHash itself (the
# run-time dispatching one): its programs link the library instead of an
# implementation's units and the shim, and their tool code stays baseline.
# It is constant-time as the implementations it chooses by itself are.
function(quorix_dispatching_implementation)
  cmake_parse_arguments(Q "" "NAME;LINK" "VALGRIND" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY QUORIX_IMPLEMENTATIONS ${Q_NAME})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_KIND library)
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_LINK ${Q_LINK})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_VALGRIND ${Q_VALGRIND})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_CAPABLE_CPU ${QUORIX_BASELINE_CPU_${QUORIX_PROCESSOR_FAMILY}})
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

# quorix_write_implementation_list(): after every implementation is declared,
# the list of built implementations that common/implementations.hpp reads
# (each with the namespace of the library's copy of its core), and the names
# of every row, built here or not, for the texts that list them
# (quorix768sum's --help, the refusals of --impl and --version) and the
# tests.
function(quorix_write_implementation_list)
  get_property(reference GLOBAL PROPERTY QUORIX_REFERENCE)
  if(NOT reference)
    message(FATAL_ERROR "No implementation row says REFERENCE")
  endif()
  quorix_implementations(cores CORES)
  set(text "// Written by CMake: the implementations this build holds.\n")
  foreach(impl IN LISTS cores)
    get_property(library_namespace GLOBAL PROPERTY QUORIX_${impl}_LIBRARY_NAMESPACE)
    string(APPEND text "QUORIX_IMPLEMENTATION(${impl}, ${library_namespace})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/quorix_implementation_list.inc
    CONTENT "${text}")
  get_property(known GLOBAL PROPERTY QUORIX_KNOWN_IMPLEMENTATIONS)
  list(JOIN known ", " names)
  list(JOIN known "\", \"" quoted)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/quorix_known_implementations.h CONTENT
"// Written by CMake: the name of every implementation row, built here or not,
// and the reference's.
#define QUORIX_KNOWN_IMPLEMENTATION_NAMES \"${names}\"
#define QUORIX_KNOWN_IMPLEMENTATION_LIST \"${quoted}\"
#define QUORIX_REFERENCE_IMPLEMENTATION \"${reference}\"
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
      string(APPEND need_bits "|quorix::cpu::k${feature}")
    endforeach()
    target_compile_definitions(${prog} PRIVATE "QUORIX_PROGRAM_NEEDS=(${need_bits})")
    if(kind STREQUAL "core")
      target_compile_definitions(${prog} PRIVATE QUORIX_IMPLEMENTATION_NS=${impl})
    endif()
    target_link_libraries(${prog} PRIVATE quorix_internal ${prog}_units ${link} ${Q_LIBRARIES})
    set_target_properties(${prog} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  endforeach()
endfunction()

# quorix_implementation_tests([SOURCES <sources>] [PROBE <sources>]
#                             [LIBRARY_SOURCES <sources>])
# In an implementation's tests/ folder (added by tests/ once the test
# binaries exist, with QUORIX_ROW naming the row): SOURCES join the
# hash_tests binary as baseline code, LIBRARY_SOURCES the lib_tests binary
# (what the library's tests need to know of the implementation); the PROBE units are built with the
# implementation's HASH_ISA flags and are called only after the tests'
# processor check.  Both are built with the row's name (QUORIX_ROW_NAME, a
# string, and QUORIX_ROW_NAMESPACE), through which the folder's tests name
# their implementation (tests/implementation_probe.hpp): a copy of the
# folder tests the copy.
function(quorix_implementation_tests)
  cmake_parse_arguments(Q "" "" "SOURCES;PROBE;LIBRARY_SOURCES" ${ARGN})
  set(name ${QUORIX_ROW})
  foreach(binary IN ITEMS hash_tests lib_tests)
    set(sources ${Q_SOURCES})
    if(binary STREQUAL "lib_tests")
      set(sources ${Q_LIBRARY_SOURCES})
    endif()
    if(sources)
      target_sources(${binary} PRIVATE ${sources})
      set_property(SOURCE ${sources} TARGET_DIRECTORY ${binary} APPEND PROPERTY
        COMPILE_DEFINITIONS QUORIX_ROW_NAME="${name}" QUORIX_ROW_NAMESPACE=${name})
    endif()
  endforeach()
  if(Q_PROBE)
    get_property(isa GLOBAL PROPERTY QUORIX_${name}_HASH_ISA)
    add_library(quorix_${name}_probe OBJECT ${Q_PROBE})
    target_link_libraries(quorix_${name}_probe PRIVATE quorix_internal)
    target_compile_options(quorix_${name}_probe PRIVATE ${isa})
    target_compile_definitions(quorix_${name}_probe PRIVATE QUORIX_ROW_NAME="${name}"
      QUORIX_ROW_NAMESPACE=${name})
    target_link_libraries(hash_tests PRIVATE quorix_${name}_probe)
  endif()
endfunction()

# quorix_isa_check_fixture(<test> SOURCE <source> EXPECT <regex>
#                          [HASH_FLAGS] [OPTIONS <flags>])
# In an implementation's tests/ folder: the row's instruction check must see
# the faults it is for.  SOURCE is built as an object, never linked, with
# OPTIONS, and under HASH_FLAGS as the row's hash units are (their flags and
# the row's namespace); the row's ISA_CHECK then reads it, and its output
# must match EXPECT.  Nothing where the row has no check, nor in sanitizer
# builds, whose instrumented units are not what ships.
function(quorix_isa_check_fixture test)
  cmake_parse_arguments(PARSE_ARGV 1 Q "HASH_FLAGS" "SOURCE;EXPECT" "OPTIONS")
  get_property(check GLOBAL PROPERTY QUORIX_${QUORIX_ROW}_ISA_CHECK)
  if(NOT check OR QUORIX_SANITIZE)
    return()
  endif()
  set(fixture quorix_${test}_fixture)
  add_library(${fixture} OBJECT ${Q_SOURCE})
  if(Q_HASH_FLAGS)
    get_property(isa GLOBAL PROPERTY QUORIX_${QUORIX_ROW}_HASH_ISA)
    target_link_libraries(${fixture} PRIVATE quorix_internal)
    target_compile_options(${fixture} PRIVATE ${QUORIX_HASH_UNIT_FLAGS} ${isa})
    target_compile_definitions(${fixture} PRIVATE QUORIX_ROW_NAMESPACE=${QUORIX_ROW})
  endif()
  target_compile_options(${fixture} PRIVATE ${Q_OPTIONS})
  list(POP_FRONT check script)
  add_test(NAME ${test}
    COMMAND bash ${script} ${CMAKE_OBJDUMP} ${check} "$<TARGET_OBJECTS:${fixture}>")
  set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION "${Q_EXPECT}")
endfunction()

# quorix_add_implementation_test_folders(): from tests/, once the test
# binaries and programs exist, every built implementation's tests/ folder,
# with QUORIX_ROW set to its name.
function(quorix_add_implementation_test_folders)
  quorix_implementations(cores CORES)
  foreach(QUORIX_ROW IN LISTS cores)
    get_property(dir GLOBAL PROPERTY QUORIX_${QUORIX_ROW}_DIR)
    if(EXISTS ${dir}/tests/CMakeLists.txt)
      add_subdirectory(${dir}/tests ${CMAKE_CURRENT_BINARY_DIR}/${QUORIX_ROW})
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
