# Cross-compiles Tarvenix for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64, mingw-w64-tools).
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DTARVENIX_WINDOWS_KIT=KIT -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
# TARVENIX_WINDOWS_KIT is the install prefix of what Debian does not ship for MinGW (Qt, libzip, liblzma,
# libzstd, libbz2, libdeflate, SQLite, libpsl, libcurl, OpenSSL: the Windows kit), or a list of prefixes
# that together hold it. Qt's tools
# (moc, rcc, uic) are the host's, the same version. scripts/test-windows uses it to build the project for
# Windows and run its tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVENIX_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix flavour of the compiler: the -win32 one of GCC 12 has no std::thread or std::mutex.
find_program(CMAKE_C_COMPILER NAMES ${TARVENIX_MINGW_TRIPLE}-gcc-posix ${TARVENIX_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TARVENIX_MINGW_TRIPLE}-g++-posix ${TARVENIX_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TARVENIX_MINGW_TRIPLE}-windres)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVENIX_WINDOWS_KIT)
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
# pkg-config reads the kit's and the sysroot's .pc files alone, with each file's prefix taken from where
# it lies, so a kit unpacked or cached elsewhere than where it was built still answers.
set(pkg_config_dirs /usr/${TARVENIX_MINGW_TRIPLE}/lib/pkgconfig)
foreach(prefix IN LISTS TARVENIX_WINDOWS_KIT)
    list(PREPEND pkg_config_dirs "${prefix}/lib/pkgconfig" "${prefix}/share/pkgconfig")
endforeach()
string(REPLACE ";" ":" pkg_config_dirs "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --define-prefix)

# Every executable carries its own C and C++ runtime and winpthreads, so it runs on a bare Windows or
# Wine without the compiler's DLLs beside it. Windows' own DLLs stay dynamic.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
