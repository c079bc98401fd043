# What the cross builds with Debian's cross compilers share: the compilers
# and the target's root for the triple QUORIX_CROSS_TRIPLE (set by the
# toolchain file that includes this one, with CMAKE_SYSTEM_PROCESSOR), and
# qemu-user to run the tests (QUORIX_CROSS_QEMU, with its options).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QUORIX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORIX_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QUORIX_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORIX_CROSS_QEMU} -L /usr/${QUORIX_CROSS_TRIPLE})
