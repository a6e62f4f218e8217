# End-to-end tests under Wine share one prefix and one X display per ctest run:
# the `wine` fixture makes them (wine-setup) and stops them (wine-cleanup).
# A test joins with add_wine_test(NAME name COMMAND script.py|script.sh|program
# args... [TIMEOUT seconds]); such tests run one at a time, since they share
# the display, the drives and Wine's settings. They find the prefix through
# BRIXEL_WINE_DIR, the built programs through BRIXEL_BIN_DIR, and import
# wine_harness from this folder.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(WINE_STATE_DIR ${CMAKE_BINARY_DIR}/wine)
set(WINE_ENV_SCRIPT ${CMAKE_SOURCE_DIR}/scripts/wine-env.sh)
set(WINE_HARNESS_DIR ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME wine-setup COMMAND bash ${WINE_ENV_SCRIPT} -d ${WINE_STATE_DIR} start)
set_tests_properties(wine-setup PROPERTIES
  FIXTURES_SETUP wine RESOURCE_LOCK wine TIMEOUT 180)
add_test(NAME wine-cleanup COMMAND bash ${WINE_ENV_SCRIPT} -d ${WINE_STATE_DIR} stop)
set_tests_properties(wine-cleanup PROPERTIES
  FIXTURES_CLEANUP wine RESOURCE_LOCK wine TIMEOUT 60)

function(add_wine_test)
  cmake_parse_arguments(WINE_TEST "" "NAME;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT WINE_TEST_NAME OR NOT WINE_TEST_COMMAND)
    message(FATAL_ERROR "add_wine_test needs NAME and COMMAND")
  endif()
  if(NOT WINE_TEST_TIMEOUT)
    set(WINE_TEST_TIMEOUT 300)
  endif()
  list(GET WINE_TEST_COMMAND 0 program)
  if(program MATCHES "\\.py$")
    list(PREPEND WINE_TEST_COMMAND ${Python3_EXECUTABLE})
  elseif(program MATCHES "\\.sh$")
    list(PREPEND WINE_TEST_COMMAND bash)
  endif()
  add_test(NAME ${WINE_TEST_NAME} COMMAND ${WINE_TEST_COMMAND})
  set_tests_properties(${WINE_TEST_NAME} PROPERTIES
    FIXTURES_REQUIRED wine
    RESOURCE_LOCK wine
    TIMEOUT ${WINE_TEST_TIMEOUT}
    ENVIRONMENT "BRIXEL_WINE_DIR=${WINE_STATE_DIR};BRIXEL_BIN_DIR=${BIN_DIR};PYTHONPATH=${WINE_HARNESS_DIR};PYTHONDONTWRITEBYTECODE=1")
endfunction()
