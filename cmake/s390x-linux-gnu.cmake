# Cross build for s390x Linux with Debian's g++-s390x-linux-gnu; qemu-user
# (qemu-s390x) runs the results, for CTest and for the end-to-end tests.
#   cmake --preset release -B build/s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# -L: where the target's shared libraries are, for the dynamically linked tests.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
# The host's GoogleTest is for the host: build it for the target from source.
set(MXCALC_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from its sources")
