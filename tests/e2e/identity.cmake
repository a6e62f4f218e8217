# The publisher's identity (icon, version information, manifest) read back
# from built self-extractors by pefile and icoutils.
add_test(NAME identity_check
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/identity_check.py ${BIN_DIR} ${CMAKE_BINARY_DIR}/e2e-identity)
# Each variant under Wine, as Windows 95 and NT 4 too; a signed build; the
# main dialog at 120 and 144 dots per inch.
add_wine_test(NAME identity-wine COMMAND ${CMAKE_CURRENT_LIST_DIR}/identity_wine.py TIMEOUT 600)
