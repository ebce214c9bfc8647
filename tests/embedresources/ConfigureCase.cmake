# Configures the project in SOURCE in WORK (cmake -P script, run by ctest). WINDRES and PREPROCESSOR
# are paths under WORK that KX_WINDRES and KX_RC_PREPROCESSOR name with -D, or empty for an empty
# -D; "search" leaves them to the project's search, which looks only in WORK/tools/search/first,
# then WORK/tools/search/second.
# The stand-ins under WORK/tools are written here: a windres and preprocessors that take the file,
# that miss windows.h, that fail otherwise or cannot start, and files that cannot be executed.
# EXPECTED is the line the configuration must stop with; empty, the project must configure.
# With GONE, a path under WORK, the project must first configure, and then again with each item of
# AGAIN as its arguments; GONE is then removed and the project configured again with what its cache
# holds, which must give EXPECTED. CURE, with a stop,
# is what its line tells the user to do, after which the project must configure: "setup" puts the
# program back (what the set-up's package does), anything else is the arguments of the next
# configuration (-UVAR, -DVAR=PATH).
file(REMOVE_RECURSE ${WORK})

function(stand_in path script)
  file(WRITE ${WORK}/tools/${path} "#!/bin/sh\n${script}")
  file(CHMOD ${WORK}/tools/${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
stand_in(i686-w64-mingw32-windres "exit 0\n")
stand_in(takes/i686-w64-mingw32-cpp "exit 0\n")
stand_in(search/first/i686-w64-mingw32-windres "exit 0\n")
stand_in(search/first/i686-w64-mingw32-cpp "exit 0\n")
stand_in(search/second/i686-w64-mingw32-windres "exit 0\n")
# The preprocessors are called with -xc -DRC_INVOKED FILE: $3 is the file.
# The real MinGW preprocessor, kept from its include folders.
stand_in(no-windows-h/i686-w64-mingw32-cpp
  "exec \"${MINGW_CPP}\" -nostdinc -I \"${WORK}/tools/no-windows-h\" \"$@\"\n")
stand_in(fails/i686-w64-mingw32-cpp [[
echo "i686-w64-mingw32-cpp: fatal error: cannot execute 'cc1': execvp: No such file or directory" >&2
echo 'compilation terminated.' >&2
exit 1
]])
# Stops in a header that windows.h includes, with lines that name windows.h.
stand_in(winnt-error/i686-w64-mingw32-cpp [[
echo 'In file included from /usr/share/mingw-w64/include/windows.h:9,' >&2
echo "                 from $3:1:" >&2
echo '/usr/share/mingw-w64/include/winnt.h:1234:2: error: #error Must define a target architecture before including windows.h.' >&2
exit 1
]])
stand_in(cannot-read/i686-w64-mingw32-cpp [[
echo "cc1: fatal error: $3: No such file or directory" >&2
echo 'compilation terminated.' >&2
exit 1
]])
# Its interpreter is gone: it cannot start, and says nothing.
file(WRITE ${WORK}/tools/no-interpreter/i686-w64-mingw32-cpp "#!/nonexistent/sh\nexit 0\n")
file(CHMOD ${WORK}/tools/no-interpreter/i686-w64-mingw32-cpp PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
foreach(name i686-w64-mingw32-windres i686-w64-mingw32-cpp)
  file(WRITE ${WORK}/tools/cannot-run/${name} "#!/bin/sh\nexit 0\n")
  file(CHMOD ${WORK}/tools/cannot-run/${name} PERMISSIONS OWNER_READ OWNER_WRITE)
endforeach()

# Configures with the search kept to WORK/tools/search (the build program named, as it would not be
# found there); the arguments follow.
function(configure)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
      -DKX_EMBED_RESOURCES=${CHECK}
      "-DCMAKE_PROGRAM_PATH=${WORK}/tools/search/first;${WORK}/tools/search/second"
      -DCMAKE_FIND_USE_CMAKE_ENVIRONMENT_PATH=OFF -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF
      -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(result ${result} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(require_configured when)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CASE}: the project does not configure ${when}:\n${output}")
  endif()
endfunction()

set(given "")
macro(give var path)
  if("${path}" STREQUAL "")
    list(APPEND given -D${var}=)
  elseif(NOT "${path}" STREQUAL "search")
    list(APPEND given "-D${var}=${WORK}/${path}")
  endif()
endmacro()
give(KX_WINDRES "${WINDRES}")
give(KX_RC_PREPROCESSOR "${PREPROCESSOR}")
configure(${given})
if(GONE)
  require_configured("before ${GONE} is gone")
  foreach(arguments ${AGAIN})
    configure(${arguments})
    require_configured("with ${arguments}")
  endforeach()
  file(RENAME ${WORK}/${GONE} ${WORK}/package)
  configure()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../support/ExpectConfigured.cmake)
kx_expect_configured(result output)
# CMake folds a long message over lines.
string(REGEX REPLACE "[ \n]+" " " folded "${output}")
string(FIND "${folded}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${CASE}: the configuration did not stop with\n  ${EXPECTED}\n${output}")
endif()

if(CURE STREQUAL "setup")
  file(RENAME ${WORK}/package ${WORK}/${GONE})
  configure()
  require_configured("once the set-up put ${GONE} back")
elseif(CURE)
  configure(${CURE})
  require_configured("with ${CURE}")
endif()
