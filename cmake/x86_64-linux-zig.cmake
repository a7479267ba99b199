# x86-64 Linux (static, musl) with zig's clang (cmake/zig-cross.cmake), which
# names the baseline's features one by one, evex512 off among them: the
# AVX-512 rows must build and run there too.
#   cmake --preset release -B build/zig-linux -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-linux-zig.cmake
set(MXCALC_ZIG_TARGET x86_64-linux-musl)
set(MXCALC_ZIG_ARCH x86_64)
set(MXCALC_ZIG_SYSTEM Linux)
include(${CMAKE_CURRENT_LIST_DIR}/zig-cross.cmake)
