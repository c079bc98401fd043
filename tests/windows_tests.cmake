# The Windows build under wine, beyond the cross builds' checks above:
# the wine prefix made once before any test binary is asked for its tests,
# quorix768sum as a user meets it, the DLL's exports, and the library's
# choice of implementation with features masked.  The unit tests above run
# here too (GNU ld wraps malloc in PE programs as well; guard pages come from
# tests/guard_page.hpp).  Linux-only: quorix768sum's unit tests and behaviour
# table (they drive the program through a POSIX shell, FIFOs and /dev/full),
# the KAT generator's own unit tests, and the checks that need qemu-user,
# valgrind or an ELF object.
set(wine_prefix ${CMAKE_BINARY_DIR}/wine)
add_custom_command(OUTPUT ${wine_prefix}/system.reg
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
  COMMAND env WINEPREFIX=${wine_prefix} wineserver -w
  COMMENT "Making the wine prefix the tests run in")
add_custom_target(wine_prefix DEPENDS ${wine_prefix}/system.reg)
foreach(t hash_tests lib_tests cpp_api_tests tool_tests)
  add_dependencies(${t} wine_prefix)
endforeach()

# A program of this build as a Linux command line sees it: the scripts run
# "$program" with arguments.
function(quorix_wine_wrapper target)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/wine_run/${target}
    CONTENT "#!/bin/sh\nexec ${emulator} '$<TARGET_FILE:${target}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
endfunction()
quorix_wine_wrapper(quorix768sum)
quorix_wine_wrapper(bench_auto)
quorix_wine_wrapper(quorix768_trace)
quorix_wine_wrapper(quorix768_vectors)
quorix_wine_wrapper(example_quorix768sum_mini)

add_test(NAME quorix768sum_windows
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_check.sh sum ${CMAKE_CURRENT_BINARY_DIR}/wine_run/quorix768sum)
# Names outside the code page in the implementers' programs (the checker is
# built where the KAT generator is).
if(TARGET quorix768_katcheck)
  quorix_wine_wrapper(quorix768_katcheck)
  add_test(NAME implementers_windows_names
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_check.sh implementers
            ${CMAKE_CURRENT_BINARY_DIR}/wine_run/quorix768_trace
            ${CMAKE_CURRENT_BINARY_DIR}/wine_run/quorix768_vectors
            ${CMAKE_CURRENT_BINARY_DIR}/wine_run/quorix768_katcheck)
  set_tests_properties(implementers_windows_names PROPERTIES TIMEOUT 300)
endif()
# The example links the DLL, found through WINEPATH.
add_test(NAME example_c_stdin_binary
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_check.sh mini
          ${CMAKE_CURRENT_BINARY_DIR}/wine_run/example_quorix768sum_mini)
set_tests_properties(example_c_stdin_binary PROPERTIES
  ENVIRONMENT "WINEPATH=$<TARGET_FILE_DIR:quorix768_shared>")
add_test(NAME bench_auto_processor_time
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_check.sh bench ${CMAKE_CURRENT_BINARY_DIR}/wine_run/bench_auto)
add_test(NAME dll_exports_the_c_api
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_check.sh exports ${CMAKE_OBJDUMP}
          $<TARGET_FILE:quorix768_shared> ${PROJECT_SOURCE_DIR}/lib/quorix768.map)
set(programs $<TARGET_FILE:quorix768sum>)
foreach(impl IN LISTS QUORIX_IMPLS)
  foreach(tool dump bench kat)
    if(TARGET ${tool}_${impl})
      list(APPEND programs $<TARGET_FILE:${tool}_${impl}>)
    endif()
  endforeach()
endforeach()
add_test(NAME programs_run_alone
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_check.sh alone ${CMAKE_OBJDUMP} ${programs})
# The probe on the static library, and the same C program on the DLL (found
# through WINEPATH, as through PATH on Windows).
target_sources(lib_probe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows_binary_stdio.c)
add_executable(lib_probe_dll lib_probe.c windows_binary_stdio.c)
set_target_properties(lib_probe_dll PROPERTIES LINKER_LANGUAGE C C_STANDARD 99 C_EXTENSIONS OFF)
target_link_libraries(lib_probe_dll PRIVATE quorix768_shared)
# The library's fallbacks with features masked, on the DLL too (the static
# library's test is the cross builds' lib_dispatch_masked_cpu).
quorix_masked_dispatch_test(dll_dispatch_masked_cpu "${emulator}" $<TARGET_FILE:lib_probe_dll>)
if(TEST dll_dispatch_masked_cpu)
  set_tests_properties(dll_dispatch_masked_cpu PROPERTIES
    ENVIRONMENT "WINEPATH=$<TARGET_FILE_DIR:quorix768_shared>")
endif()
set_tests_properties(quorix768sum_windows bench_auto_processor_time PROPERTIES TIMEOUT 300)
