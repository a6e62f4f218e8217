# The bare stub image as the builder receives it.
add_test(NAME stub_image
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/stub_image_check.py ${BIN_DIR}/sfxstub.exe)

# The stub's code runs on a 486: no instruction of the Pentium Pro and later.
add_test(NAME stub_processor
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/stub_processor_check.py ${BIN_DIR}/sfxstub.exe)
