# Cross build for macOS arm64 with zig (cmake/zig-cross.cmake):
#   cmake --preset release -B build/macos-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-macos-zig.cmake
set(MXCALC_ZIG_TARGET aarch64-macos)
set(MXCALC_ZIG_ARCH arm64)
set(MXCALC_ZIG_SYSTEM Darwin)
include(${CMAKE_CURRENT_LIST_DIR}/zig-cross.cmake)
