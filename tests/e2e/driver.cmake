# The test driver and the harness, tested against the small probe programs.
add_wine_test(NAME driver-msgbox COMMAND ${CMAKE_CURRENT_LIST_DIR}/driver_msgbox.py)
add_wine_test(NAME driver-dialog COMMAND ${CMAKE_CURRENT_LIST_DIR}/driver_dialog.py)
add_wine_test(NAME harness-wine COMMAND ${CMAKE_CURRENT_LIST_DIR}/harness_wine.py)

# The harness's file helpers need no Wine.
add_test(NAME harness-files COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/harness_files.py)
set_tests_properties(harness-files PROPERTIES
  TIMEOUT 60 ENVIRONMENT "PYTHONPATH=${CMAKE_CURRENT_LIST_DIR};PYTHONDONTWRITEBYTECODE=1")
