# What the MinGW-w64 toolchain files share: the cross compilers and resource compiler of the
# target named by KX_MINGW_PREFIX (compiler variant KX_MINGW_VARIANT, such as "-posix", or none),
# and headers, libraries and packages taken from the target's own tree only.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KX_MINGW_PREFIX}-gcc${KX_MINGW_VARIANT})
set(CMAKE_CXX_COMPILER ${KX_MINGW_PREFIX}-g++${KX_MINGW_VARIANT})
set(CMAKE_RC_COMPILER ${KX_MINGW_PREFIX}-windres)
# windres preprocesses with the target's own preprocessor, never a native one it might fall back to.
# A new build folder gets these flags through CMAKE_RC_FLAGS_INIT; a folder whose cache holds flags
# without a preprocessor (one configured before it was named here) gets them put in front.
set(KX_RC_FLAGS "--preprocessor=${KX_MINGW_PREFIX}-cpp${KX_MINGW_VARIANT} --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED")
set(CMAKE_RC_FLAGS_INIT "${KX_RC_FLAGS}")
if(DEFINED CACHE{CMAKE_RC_FLAGS} AND NOT "$CACHE{CMAKE_RC_FLAGS}" MATCHES "--preprocessor=")
  string(STRIP "${KX_RC_FLAGS} $CACHE{CMAKE_RC_FLAGS}" kx_rc_flags)
  set(CMAKE_RC_FLAGS "${kx_rc_flags}" CACHE STRING "Flags for Windows Resource Compiler" FORCE)
  unset(kx_rc_flags)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${KX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
