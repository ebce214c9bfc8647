# For the scripts that configure a small project once per case (cmake -P): with EXPECTED empty the
# project must have configured, and the script ends there; otherwise it must have stopped, and the
# caller then looks for EXPECTED in what it printed.
macro(kx_expect_configured result output)
  if(EXPECTED STREQUAL "")
    if(NOT ${result} EQUAL 0)
      message(FATAL_ERROR "${CASE}: the project does not configure:\n${${output}}")
    endif()
    return()
  endif()
  if(${result} EQUAL 0)
    message(FATAL_ERROR "${CASE}: the project configures, expected it to stop with\n  ${EXPECTED}\n${${output}}")
  endif()
endmacro()
