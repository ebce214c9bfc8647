# Toolchain of the 32-bit Windows target: the MinGW-w64 cross compilers and resource compiler
# (Debian packages g++-mingw-w64-i686 and binutils-mingw-w64-i686).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KX_MINGW_PREFIX i686-w64-mingw32)
set(KX_MINGW_VARIANT "")
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
