# WebAssembly with Debian's emscripten (package emscripten): the portable
# implementations, the library and the programs, run under Node.
#
# Debian's emscripten 3.1.6 needs two settings with a Node that is not
# Debian's own, made here so that they hold however the build is started
# (a preset, `cmake --build build/wasm`, an IDE):
# - a program that loads its .wasm from beside it takes a newer Node's fetch
#   for a browser's and fails ("Failed to parse URL"), so each program
#   carries its WebAssembly inside (-sSINGLE_FILE) and runs as `node X.js`;
# - its JavaScript optimiser finds Debian's Node modules (acorn) only
#   through NODE_PATH, so every link runs with NODE_PATH naming them.
# Its configuration freezes the cache of prebuilt system libraries, so
# EM_CACHE must stay unset: a fresh cache folder fails at once.
find_program(QUORIX_EMCC emcc REQUIRED)
get_filename_component(QUORIX_EMSCRIPTEN_ROOT ${QUORIX_EMCC} REALPATH)
get_filename_component(QUORIX_EMSCRIPTEN_ROOT ${QUORIX_EMSCRIPTEN_ROOT} DIRECTORY)
include(${QUORIX_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

find_program(QUORIX_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORIX_NODE})

set(QUORIX_EMSCRIPTEN_NODE_PATH /usr/share/nodejs CACHE PATH
  "The folder of the Node modules that emscripten's tools need (acorn)")
foreach(lang C CXX)
  set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${QUORIX_EMSCRIPTEN_NODE_PATH})
endforeach()
# The programs read and write the real file system (the KAT files), and
# the KAT generator's large messages need the memory to grow.  Without
# threads here, starting one throws, and the programs catch that and work
# on alone: so C++ exceptions are on (emscripten ignores them by default).
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
# They see the environment and the umask of the process Node runs them in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB -sSINGLE_FILE=1 --pre-js ${CMAKE_CURRENT_LIST_DIR}/wasm32-emscripten-pre.js -sEXPORTED_FUNCTIONS=_main,_umask")
