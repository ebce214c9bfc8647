# Configures the project in SOURCE in WORK with KX_WINDRES and KX_RC_PREPROCESSOR naming WINDRES and
# PREPROCESSOR, paths under WORK (cmake -P script, run by ctest). The stand-ins under WORK/tools are
# written here: a windres and preprocessors that take the file, that miss windows.h, that fail
# otherwise, and one that cannot run. EXPECTED is the line the configuration must stop with; empty,
# the project must configure.
file(REMOVE_RECURSE ${WORK})

function(stand_in path script)
  file(WRITE ${WORK}/tools/${path} "#!/bin/sh\n${script}")
  file(CHMOD ${WORK}/tools/${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
stand_in(i686-w64-mingw32-windres "exit 0\n")
stand_in(takes/i686-w64-mingw32-cpp "exit 0\n")
# GCC's words when a header is missing; $3 is the file to preprocess.
stand_in(no-windows-h/i686-w64-mingw32-cpp
  "echo \"$3:1:10: fatal error: windows.h: No such file or directory\" >&2\necho 'compilation terminated.' >&2\nexit 1\n")
stand_in(fails/i686-w64-mingw32-cpp
  "echo \"i686-w64-mingw32-cpp: fatal error: cannot execute 'cc1': execvp: No such file or directory\" >&2\necho 'compilation terminated.' >&2\nexit 1\n")
file(WRITE ${WORK}/tools/cannot-run/i686-w64-mingw32-cpp "#!/bin/sh\nexit 0\n")
file(CHMOD ${WORK}/tools/cannot-run/i686-w64-mingw32-cpp PERMISSIONS OWNER_READ OWNER_WRITE)

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G ${GENERATOR} -DKX_EMBED_RESOURCES=${CHECK}
    -DKX_WINDRES=${WORK}/${WINDRES} -DKX_RC_PREPROCESSOR=${WORK}/${PREPROCESSOR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

include(${CMAKE_CURRENT_LIST_DIR}/../support/ExpectConfigured.cmake)
kx_expect_configured(result output)
# CMake folds a long message over lines.
string(REGEX REPLACE "[ \n]+" " " folded "${output}")
string(FIND "${folded}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${CASE}: the configuration did not stop with\n  ${EXPECTED}\n${output}")
endif()
