# IBM Z Linux (Debian's s390x): 64-bit and big-endian, so it shows any byte-order slip.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(S11_CROSS_TRIPLET s390x-linux-gnu)
set(S11_DEBIAN_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
