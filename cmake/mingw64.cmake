# Toolchain of the 64-bit Windows build that runs under wine: the MinGW-w64 cross compilers with
# POSIX threads (std::mutex for GoogleTest) and the resource compiler (Debian packages
# g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64). Programs and modules are linked statically
# against the compiler's run-time libraries, so they need no DLL beside them.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KX_MINGW_PREFIX x86_64-w64-mingw32)
set(KX_MINGW_VARIANT -posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# ctest runs the programs under wine (scripts/wintest.sh sets its prefix and display).
find_program(KX_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KX_WINE64 NAMES wine64)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KX_WINE64})
