# Cross build for s390x Linux (big-endian) with Debian's g++-s390x-linux-gnu, run under
# qemu-s390x:
#   cmake --preset release -B build/s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(MXCALC_CROSS_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
