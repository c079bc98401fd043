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
# wine maps the page Windows keeps at 0x7ffe0000 (the shared user data) at
# that address.  Without the preloader (Debian's wine64-preloader, only
# recommended by wine64) nothing reserves it first, and the Linux heap of
# wine's loader, placed at random up to 1 GiB above the loader at 0x7d000000,
# now and then covers it: wine then exits with status 1 before the program
# starts, silently under WINEDEBUG=-all (about one start in ten thousand).  With
# address-space randomisation off, that heap starts right after the loader,
# 48 MiB below the page.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine
  WINEDLLOVERRIDES=mscoree,mshtml= setarch x86_64 --addr-no-randomize wine)
