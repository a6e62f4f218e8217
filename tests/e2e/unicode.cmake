# Names and folders in every script, under three code pages.
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
add_wine_test(NAME unicode_names COMMAND ${CMAKE_CURRENT_LIST_DIR}/unicode_names.py TIMEOUT 900)
add_wine_test(NAME unicode_screens COMMAND ${CMAKE_CURRENT_LIST_DIR}/unicode_screens.py TIMEOUT 600)
