# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the
# -posix flavour, whose C++ runtime has std::thread); the tests run under
# wine, headless, in a wine prefix of the build's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUORIX_CROSS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORIX_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORIX_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORIX_CROSS_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUORIX_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine
  WINEDLLOVERRIDES=mscoree,mshtml= wine)
