# kx_embed_resources(<target> <rc file>)
# Compiles the resource script with the MinGW resource compiler into a .res file and builds its
# bytes into <target>. On Windows the script is simply linked. Elsewhere the target then exports
# kxModuleResources (see platform/ImageResources.h) and the resource functions of
# platform/win32.h find the resources from the image's handle. Files next to the script (a
# manifest, included files) are found through its folder.

# Why the file at <path> cannot serve as a program, in words that follow "which"; empty when it can.
function(kx_program_fault path out)
  set(fault "")
  if(NOT EXISTS "${path}")
    set(fault "does not exist")
  elseif(IS_DIRECTORY "${path}")
    set(fault "is a folder")
  else()
    # find_program takes only a file that may be executed (policy CMP0109).
    unset(kx_runnable)
    find_program(kx_runnable NAMES "${path}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
    if(NOT kx_runnable)
      set(fault "cannot be executed")
    endif()
  endif()
  set(${out} "${fault}" PARENT_SCOPE)
endfunction()

# Searches for the program <var> names (the names follow) unless the cache holds a path for it.
# An empty path, or one that the search found and that no longer serves, is searched for again; a
# path the user gave with -D<var>=PATH is kept whatever it names. <var>_SEARCH_RESULT holds what
# the search found while <var> still names it.
function(kx_find_program var)
  set(search_result ${var}_SEARCH_RESULT)
  set(fault "")
  if(${var} AND "${${var}}" STREQUAL "$CACHE{${search_result}}")
    kx_program_fault("${${var}}" fault)
  endif()
  if(NOT ${var} OR fault)
    unset(${var} CACHE)
    find_program(${var} NAMES ${ARGN})
    set(${search_result} "${${var}}" CACHE INTERNAL "The path the search found for ${var}")
  else()
    # Kept: find_program only makes a relative path given with -D absolute.
    find_program(${var} NAMES ${ARGN})
    if(NOT "${${var}}" STREQUAL "$CACHE{${search_result}}")
      unset(${search_result} CACHE)
    endif()
  endif()
endfunction()

# The program that <var> names stops the configuration when none was found, or when the user's
# path to it does not serve; the search only ever finds programs that do.
function(kx_require_program var name)
  if(NOT ${var})
    message(FATAL_ERROR "${name} is missing: run bash scripts/setup.sh build")
  endif()
  kx_program_fault("${${var}}" fault)
  if(fault)
    message(FATAL_ERROR
      "${name} is missing: ${var} names ${${var}}, which ${fault}; give its path with -D${var}=PATH, or -U${var} to search for it")
  endif()
endfunction()

# The resource script includes <windows.h>, so windres must preprocess it with the MinGW
# preprocessor and its Windows headers, never with the native compiler it would fall back to. A
# machine without them stops here rather than half way through the build. The two programs are
# searched for once and kept in the cache (KX_WINDRES, KX_RC_PREPROCESSOR, which -D can set); at
# every configuration each must still be a program, and the preprocessor must take a file that
# includes <windows.h>.
function(kx_check_resource_tools)
  kx_find_program(KX_WINDRES i686-w64-mingw32-windres)
  kx_find_program(KX_RC_PREPROCESSOR i686-w64-mingw32-cpp i686-w64-mingw32-cpp-win32 i686-w64-mingw32-cpp-posix)
  kx_require_program(KX_WINDRES i686-w64-mingw32-windres)
  kx_require_program(KX_RC_PREPROCESSOR i686-w64-mingw32-cpp)

  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/kx_windows_h.rc)
  file(WRITE ${probe} "#include <windows.h>\n")
  execute_process(COMMAND ${KX_RC_PREPROCESSOR} -xc -DRC_INVOKED ${probe}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(status EQUAL 0)
    return()
  endif()
  get_filename_component(name ${KX_RC_PREPROCESSOR} NAME)
  # GCC's words for a header it cannot find; any other error, even one in a line that names
  # windows.h, is the preprocessor's own.
  if(errors MATCHES "error: windows\\.h: No such file or directory")
    message(FATAL_ERROR "${name} finds no windows.h: run bash scripts/setup.sh build")
  endif()
  # Its first error line (or else its first line), or why it did not run.
  string(REGEX MATCH "[^\n]*error: [^\n]*" line "${errors}")
  if(NOT line)
    string(REGEX MATCH "[^\n]+" line "${errors}")
  endif()
  if(NOT line)
    set(line "${status}")
  endif()
  message(FATAL_ERROR "${name} fails on a file that includes windows.h: ${line}")
endfunction()

if(NOT WIN32)
  kx_check_resource_tools()
endif()

function(kx_embed_resources target rcfile)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResourceBytes.cmake)
  get_filename_component(rc ${rcfile} ABSOLUTE)
  if(WIN32)
    target_sources(${target} PRIVATE ${rc})
    return()
  endif()
  get_filename_component(rcdir ${rc} DIRECTORY)
  get_filename_component(rcname ${rc} NAME_WE)
  file(GLOB rcdeps CONFIGURE_DEPENDS ${rcdir}/*)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rcname}.res)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rcname}_res.cpp)
  add_custom_command(OUTPUT ${res}
    COMMAND ${KX_WINDRES} --preprocessor=${KX_RC_PREPROCESSOR} --preprocessor-arg=-xc
            --preprocessor-arg=-DRC_INVOKED --input-format=rc --output-format=res
            -I ${rcdir} -i ${rc} -o ${res}
    WORKING_DIRECTORY ${rcdir}
    DEPENDS ${rcdeps}
    COMMENT "Compiling resources ${rcname}.rc"
    VERBATIM)
  add_custom_command(OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DRES=${res} -DOUT=${cpp} -P ${script}
    DEPENDS ${res} ${script}
    COMMENT "Embedding ${rcname}.res"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp})
  target_link_libraries(${target} PRIVATE platform)
endfunction()
