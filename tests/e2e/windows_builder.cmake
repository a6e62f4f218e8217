# The builder for Windows, mksfx.exe, under Wine beside the Linux builder.
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
add_wine_test(NAME windows_builder COMMAND ${CMAKE_CURRENT_LIST_DIR}/windows_builder.py TIMEOUT 600)
