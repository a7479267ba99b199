# Cross build for macOS x86-64 with zig (cmake/zig-cross.cmake):
#   cmake --preset release -B build/macos-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-macos-zig.cmake
set(MXCALC_ZIG_TARGET x86_64-macos)
set(MXCALC_ZIG_ARCH x86_64)
set(MXCALC_ZIG_SYSTEM Darwin)
include(${CMAKE_CURRENT_LIST_DIR}/zig-cross.cmake)
