# kx_embed_resources(<target> <rc file>)
# Compiles the resource script with the MinGW resource compiler into a .res file and builds its
# bytes into <target>. On Windows the script is simply linked. Elsewhere the target then exports
# kxModuleResources (see platform/ImageResources.h) and the resource functions of
# platform/win32.h find the resources from the image's handle. Files next to the script (a
# manifest, included files) are found through its folder.

find_program(KX_WINDRES NAMES i686-w64-mingw32-windres windres)

function(kx_embed_resources target rcfile)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedResourceBytes.cmake)
  get_filename_component(rc ${rcfile} ABSOLUTE)
  if(WIN32)
    target_sources(${target} PRIVATE ${rc})
    return()
  endif()
  if(NOT KX_WINDRES)
    message(FATAL_ERROR "kx_embed_resources: i686-w64-mingw32-windres not found (package binutils-mingw-w64-i686)")
  endif()
  get_filename_component(rcdir ${rc} DIRECTORY)
  get_filename_component(rcname ${rc} NAME_WE)
  file(GLOB rcdeps CONFIGURE_DEPENDS ${rcdir}/*)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rcname}.res)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_${rcname}_res.cpp)
  add_custom_command(OUTPUT ${res}
    COMMAND ${KX_WINDRES} --input-format=rc --output-format=res -I ${rcdir} -i ${rc} -o ${res}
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
