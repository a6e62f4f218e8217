# The extraction engine end to end: self-extractors run under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
foreach(theme tools modes errors hostile silent lzma)
  add_wine_test(NAME extract_${theme} COMMAND ${CMAKE_CURRENT_LIST_DIR}/extract_${theme}.py TIMEOUT 600)
endforeach()
