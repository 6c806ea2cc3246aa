# Cross-compiles Tarvenix for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64, mingw-w64-tools).
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# scripts/test-windows uses it to build the Windows code and run its tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVENIX_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix flavour of the compiler: the -win32 one of GCC 12 has no std::thread or std::mutex.
find_program(CMAKE_C_COMPILER NAMES ${TARVENIX_MINGW_TRIPLE}-gcc-posix ${TARVENIX_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TARVENIX_MINGW_TRIPLE}-g++-posix ${TARVENIX_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TARVENIX_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and the Windows kit (scripts/build-windows-kit: Qt and
# the libraries Debian ships no MinGW package of) only, never from the Linux host's /usr. The kit's
# pkg-config files are found through PKG_CONFIG_LIBDIR (scripts/test-windows sets it).
set(TARVENIX_WINDOWS_KIT "" CACHE PATH "The Windows kit's prefix (scripts/build-windows-kit)")
set(CMAKE_FIND_ROOT_PATH /usr/${TARVENIX_MINGW_TRIPLE})
if(TARVENIX_WINDOWS_KIT)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${TARVENIX_WINDOWS_KIT}")
    list(APPEND CMAKE_PREFIX_PATH "${TARVENIX_WINDOWS_KIT}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable carries its own C and C++ runtime and winpthreads, so it runs on a bare Windows or
# Wine without the compiler's DLLs beside it. Windows' own DLLs stay dynamic.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
