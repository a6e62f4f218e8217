# Password-protected self-extractors under Wine: archives of independent
# tools, the prompt, and damaged encrypted entries.
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
foreach(theme tools prompt damage aes)
  add_wine_test(NAME password_${theme} COMMAND ${CMAKE_CURRENT_LIST_DIR}/password_${theme}.py TIMEOUT 600)
endforeach()
