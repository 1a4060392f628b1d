# Cross build for 32-bit Windows with Debian's mingw-w64 compilers.
#
#   cmake -S . -B build-w32 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake
#
# The -posix compilers: the default thread model of GCC 12 lacks std::mutex,
# which GoogleTest needs. Everything is linked statically, so the programs
# import only KERNEL32 and the C runtime. Tests, test discovery and the base
# that the built builder makes run through wine, with WINEDEBUG=-all and the
# prefix in the build folder's "wineprefix" (run-win32-tests.sh makes it
# and keeps its server running for the build).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(zorv_mingw i686-w64-mingw32)
set(CMAKE_C_COMPILER ${zorv_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zorv_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${zorv_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${zorv_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CMAKE_BINARY_DIR is the build folder when CMake reads this file.
set(CMAKE_CROSSCOMPILING_EMULATOR
  env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix wine)
