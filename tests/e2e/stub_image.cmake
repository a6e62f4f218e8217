# The bare stub image as the builder receives it.
add_test(NAME stub_image
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/stub_image_check.py ${BIN_DIR}/sfxstub.exe)
