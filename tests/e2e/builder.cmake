# The builder on archives made by independent zip tools, checked by zip
# readers and by reading every StubHeader field back from the file.
add_test(NAME builder_check
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/builder_check.py ${BIN_DIR} ${CMAKE_BINARY_DIR}/e2e-builder)
