# 64-bit ARM Linux (Debian's arm64), little-endian.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(S11_CROSS_TRIPLET aarch64-linux-gnu)
set(S11_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
