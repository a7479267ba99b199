# Cross build for aarch64 Linux with Debian's g++-aarch64-linux-gnu; qemu-user
# (qemu-aarch64) runs the results, for CTest and for the end-to-end tests.
#   cmake --preset release -B build/aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# -L: where the target's shared libraries are, for the dynamically linked tests.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
# The host's GoogleTest is for the host: build it for the target from source.
set(MXCALC_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from its sources")
