# The common part of the toolchain files for zig's clang: MXCALC_ZIG_TARGET
# (aarch64-macos, x86_64-macos with zig's macOS SDK stubs, so that Linux
# builds and checks both macOS targets, which nothing runs here; or
# x86_64-linux-musl, a compiler that names the baseline's features one by
# one). zig is $ZIG, else the first on PATH (tools/packages.txt says where CI
# gets it).
set(CMAKE_SYSTEM_NAME ${MXCALC_ZIG_SYSTEM})
set(CMAKE_SYSTEM_PROCESSOR ${MXCALC_ZIG_ARCH})
if(MXCALC_ZIG_SYSTEM STREQUAL "Darwin")
  set(CMAKE_OSX_ARCHITECTURES ${MXCALC_ZIG_ARCH} CACHE STRING "")
endif()
if(DEFINED ENV{ZIG})
  set(zig $ENV{ZIG})
else()
  find_program(zig zig REQUIRED)
endif()
# CMake wants a compiler it can name: a script that adds the target.
set(wrappers ${CMAKE_BINARY_DIR}/zig-${MXCALC_ZIG_TARGET})
file(MAKE_DIRECTORY ${wrappers})
foreach(tool cc c++ ar ranlib)
  file(WRITE ${wrappers}/${tool}.tmp "#!/bin/sh\n")
  if(tool STREQUAL "cc" OR tool STREQUAL "c++")
    file(APPEND ${wrappers}/${tool}.tmp "exec '${zig}' ${tool} -target ${MXCALC_ZIG_TARGET} \"$@\"\n")
  else()
    file(APPEND ${wrappers}/${tool}.tmp "exec '${zig}' ${tool} \"$@\"\n")
  endif()
  file(COPY_FILE ${wrappers}/${tool}.tmp ${wrappers}/${tool})
  file(CHMOD ${wrappers}/${tool} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_C_COMPILER ${wrappers}/cc)
set(CMAKE_CXX_COMPILER ${wrappers}/c++)
set(CMAKE_AR ${wrappers}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${wrappers}/ranlib CACHE FILEPATH "")
# CMake asks for Apple's install_name_tool, which only an install would run:
# none here.
find_program(no_tool true REQUIRED)
set(CMAKE_INSTALL_NAME_TOOL ${no_tool} CACHE FILEPATH "")
# Nothing of the host's libraries or headers is the target's: the search
# roots at an empty folder (the header-only JSON library is taken from the
# host, its own headers alone; GoogleTest is built from its sources).
set(CMAKE_FIND_ROOT_PATH ${CMAKE_BINARY_DIR}/no-sysroot)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(MXCALC_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from its sources")
