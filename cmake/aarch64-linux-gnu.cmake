# Cross build for aarch64 Linux with Debian's g++-aarch64-linux-gnu, run under
# qemu-aarch64:
#   cmake --preset release -B build/aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(MXCALC_CROSS_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
