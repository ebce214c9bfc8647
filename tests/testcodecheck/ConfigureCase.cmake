# Configures the project in SOURCE with the breach CASE in WORK (cmake -P script, run by ctest).
# EXPECTED is the line the check must stop the configuration with; empty, the project must
# configure.
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DKX_CHECK=${CHECK} -DKX_CASE=${CASE}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

include(${CMAKE_CURRENT_LIST_DIR}/../support/ExpectConfigured.cmake)
kx_expect_configured(result output)
string(FIND "${output}" "Targets outside tests/ made from test code:" heading)
string(FIND "${output}" "  ${EXPECTED}\n" line)
if(heading EQUAL -1 OR line EQUAL -1)
  message(FATAL_ERROR "${CASE}: the check did not report\n  ${EXPECTED}\n${output}")
endif()
