# Cross build for x86-64 Windows with mingw-w64; the tests run under wine.
#
#   cmake --preset windows && cmake --build --preset windows && ctest --preset windows
#
# The -posix compilers are preferred: their libstdc++ has std::thread and
# std::mutex (through winpthread), which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_cuewright_mingw x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_cuewright_mingw}-gcc-posix ${_cuewright_mingw}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_cuewright_mingw}-g++-posix ${_cuewright_mingw}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_cuewright_mingw}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${_cuewright_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything built here carries the compiler's own runtime (libgcc, libstdc++,
# winpthread) inside, so the DLL and the test programs need no DLL beyond
# those of Windows itself. The C runtime (msvcrt.dll) is a system DLL and
# stays dynamic: it only has an import library.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# ctest (and gtest_discover_tests) run the test programs through wine. Debian
# ships the 64-bit loader as /usr/lib/wine/wine64 without putting it on PATH.
find_program(CUEWRIGHT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(CUEWRIGHT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CUEWRIGHT_WINE})
endif()
