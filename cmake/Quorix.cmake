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
#     [CPU_NEEDS <features>]    AVX2 / AESNI / VAES_AVX512: checked at program
#                               start
#     [TESTS <sources>]         implementation-specific unit tests (baseline)
#     [ISA_TESTS <sources>])    test helpers built with HASH_ISA, called only
#                               after the tests' processor check
function(quorix_implementation)
  cmake_parse_arguments(Q "" "NAME" "CORE;ENTRY;HASH_ISA;PROGRAM_ISA;CPU_NEEDS;TESTS;ISA_TESTS" ${ARGN})
  add_library(quorix_${Q_NAME}_core OBJECT ${Q_CORE})
  add_library(quorix_${Q_NAME}_entry OBJECT ${Q_ENTRY})
  foreach(lib quorix_${Q_NAME}_core quorix_${Q_NAME}_entry)
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_compile_options(${lib} PRIVATE ${QUORIX_HASH_UNIT_FLAGS} ${Q_HASH_ISA})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QUORIX_IMPLEMENTATIONS ${Q_NAME})
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_PROGRAM_ISA "${Q_PROGRAM_ISA}")
  set_property(GLOBAL PROPERTY QUORIX_${Q_NAME}_CPU_NEEDS "${Q_CPU_NEEDS}")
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

# quorix_tool(NAME <tool> SOURCES <sources> FAIL_STATUS <status>
#     [LIBRARIES <libs>] [REF_DEFINITIONS <defs>])
# Builds <tool>_<impl> for every declared implementation: the tool's units
# (with the implementation's program ISA flags), crypt_hash_shim, and the
# implementation's core and entry units.
function(quorix_tool)
  cmake_parse_arguments(Q "" "NAME;FAIL_STATUS" "SOURCES;LIBRARIES;REF_DEFINITIONS" ${ARGN})
  get_property(impls GLOBAL PROPERTY QUORIX_IMPLEMENTATIONS)
  foreach(impl IN LISTS impls)
    set(prog ${Q_NAME}_${impl})
    get_property(isa GLOBAL PROPERTY QUORIX_${impl}_PROGRAM_ISA)
    get_property(needs GLOBAL PROPERTY QUORIX_${impl}_CPU_NEEDS)

    add_library(${prog}_units OBJECT ${Q_SOURCES} ${PROJECT_SOURCE_DIR}/crypt_hash_shim.cpp)
    target_include_directories(${prog}_units PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_compile_options(${prog}_units PRIVATE ${isa})
    target_compile_definitions(${prog}_units PRIVATE QUORIX_IMPLEMENTATION_NAME="${impl}")
    if(impl STREQUAL "ref" AND Q_REF_DEFINITIONS)
      target_compile_definitions(${prog}_units PRIVATE ${Q_REF_DEFINITIONS})
    endif()

    # The start-up processor check is compiled for the baseline processor.
    add_executable(${prog} ${PROJECT_SOURCE_DIR}/tools/cpu_check.cpp)
    target_include_directories(${prog} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${prog} PRIVATE QUORIX_PROGRAM="${prog}" QUORIX_FAIL_STATUS=${Q_FAIL_STATUS})
    foreach(feature IN LISTS needs)
      target_compile_definitions(${prog} PRIVATE QUORIX_NEEDS_${feature})
    endforeach()
    target_link_libraries(${prog} PRIVATE ${prog}_units quorix_${impl}_core quorix_${impl}_entry ${Q_LIBRARIES})
    set_target_properties(${prog} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  endforeach()
endfunction()
