# Installers: the program a self-extractor starts once it has unzipped, the
# private folder it cleans up, and folders that name environment variables.
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
add_wine_test(NAME installer COMMAND ${CMAKE_CURRENT_LIST_DIR}/installer.py TIMEOUT 600)
