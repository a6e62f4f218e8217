add_wine_test(NAME driver-msgbox COMMAND ${CMAKE_CURRENT_LIST_DIR}/driver_msgbox.py)
