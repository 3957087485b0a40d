# Cross-building the Linux programs with one of Debian's cross toolchains. The per-machine files
# (linux-arm64.cmake, linux-s390x.cmake) name the GNU triplet and Debian's architecture; the
# built programs and tests run under qemu-user (scripts/run-emulated.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${S11_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${S11_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${S11_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the test programs under qemu-user; building needs no emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/run-emulated.sh ${S11_DEBIAN_ARCH})
