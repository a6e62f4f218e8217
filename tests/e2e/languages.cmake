# The self-extractor in each shipped language, under a locale of its own,
# read back through the driver and measured for clipped texts.
add_wine_test(NAME languages COMMAND ${CMAKE_CURRENT_LIST_DIR}/languages.py TIMEOUT 900)
