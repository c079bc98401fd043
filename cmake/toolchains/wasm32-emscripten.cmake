# WebAssembly with Debian's emscripten (package emscripten): the portable
# implementations, the library and the programs, run under Node.
#
# Debian's emscripten 3.1.6 with the Node 20 of these machines needs two
# settings, made here and in the wasm preset rather than on the machine:
# - the programs it writes take Node's fetch for a browser's and fail to load
#   their .wasm, so Node runs them with --no-experimental-fetch;
# - its JavaScript optimiser finds Debian's Node modules only through
#   NODE_PATH (the preset sets it for the build).
# Its configuration freezes the cache of prebuilt system libraries, so
# EM_CACHE must stay unset: a fresh cache folder fails at once.
find_program(QUORIX_EMCC emcc REQUIRED)
get_filename_component(QUORIX_EMSCRIPTEN_ROOT ${QUORIX_EMCC} REALPATH)
get_filename_component(QUORIX_EMSCRIPTEN_ROOT ${QUORIX_EMSCRIPTEN_ROOT} DIRECTORY)
include(${QUORIX_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

find_program(QUORIX_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORIX_NODE} --no-experimental-fetch)
# The programs read and write the real file system (the KAT files), and
# the KAT generator's large messages need the memory to grow.  Without
# threads here, starting one throws, and the programs catch that and work
# on alone: so C++ exceptions are on (emscripten ignores them by default).
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
# They see the environment and the umask of the process Node runs them in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB --pre-js ${CMAKE_CURRENT_LIST_DIR}/wasm32-emscripten-pre.js -sEXPORTED_FUNCTIONS=_main,_umask")
