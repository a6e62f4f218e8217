# Spanned sets: the builder's volumes checked with Info-ZIP, and runs under
# Wine from drive A: with the disks swapped as the prompts ask.
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
add_wine_test(NAME spanned COMMAND ${CMAKE_CURRENT_LIST_DIR}/spanned.py TIMEOUT 600)
add_test(NAME span-builder COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/span_builder.py)
set_tests_properties(span-builder PROPERTIES
  TIMEOUT 120 ENVIRONMENT "BRIXEL_BIN_DIR=${BIN_DIR};PYTHONPATH=${CMAKE_CURRENT_LIST_DIR};PYTHONDONTWRITEBYTECODE=1")
add_wine_test(NAME archiver COMMAND ${CMAKE_CURRENT_LIST_DIR}/archiver.py)
