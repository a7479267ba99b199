# The common part of the cross toolchain files: Debian's cross compiler for
# MXCALC_CROSS_ARCH, its sysroot, and qemu-user to run the results, for CTest
# and for the end-to-end tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MXCALC_CROSS_ARCH})
set(CMAKE_CXX_COMPILER ${MXCALC_CROSS_ARCH}-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${MXCALC_CROSS_ARCH}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# -L: where the target's shared libraries are, for the dynamically linked tests.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${MXCALC_CROSS_ARCH} -L /usr/${MXCALC_CROSS_ARCH}-linux-gnu)
# The host's GoogleTest is for the host: build it for the target from source.
set(MXCALC_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from its sources")
