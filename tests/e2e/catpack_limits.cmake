# The catalogue packer refuses data the stub could not hold: the build must
# fail with a message that names the broken limit.
if(TARGET catpack)
  set(fixtures ${CMAKE_CURRENT_BINARY_DIR}/catpack)
  set(good_messages ${CMAKE_SOURCE_DIR}/catalogue/messages.txt)
  set(good_main ${CMAKE_SOURCE_DIR}/catalogue/main_dialog.txt)
  set(good_password ${CMAKE_SOURCE_DIR}/catalogue/password_dialog.txt)
  set(dialog_head "dialog WS_POPUP|DS_SETFONT 0 0 10 10 \"\"\nfont 8 \"MS Sans Serif\"\n")

  # Texts of 4542 + 52 bytes put entry 52 at 4594: the 1024-byte copy still
  # fits the block, but the unpacked catalogue passes its 5617-byte limit.
  string(REPEAT "x" 4542 text)
  file(WRITE ${fixtures}/near_limit.txt "0 \"${text}\"\n")
  # Texts of 4600 + 52 bytes: the copy from entry 52 would run off the block.
  string(REPEAT "x" 4600 text)
  file(WRITE ${fixtures}/too_long.txt "0 \"${text}\"\n")
  # One item text of 300 characters is 600 bytes in UTF-16 alone.
  string(REPEAT "x" 300 text)
  file(WRITE ${fixtures}/big_password.txt "${dialog_head}item 1 STATIC WS_CHILD 0 0 1 1 \"${text}\"\n")
  # 40 items of 34-character texts make a template of over 1024 bytes.
  string(REPEAT "x" 34 text)
  string(REPEAT "item 1 STATIC WS_CHILD 0 0 1 1 \"${text}\"\n" 40 items)
  file(WRITE ${fixtures}/big_main.txt "${dialog_head}${items}")

  # name | messages | main dialog | password dialog | expected message
  set(cases
    "catalogue_limit|${fixtures}/near_limit.txt|${good_main}|${good_password}|must fit into 5617"
    "template_copy|${fixtures}/too_long.txt|${good_main}|${good_password}|must not exceed 5619"
    "password_limit|${good_messages}|${good_main}|${fixtures}/big_password.txt|must fit into 600"
    "main_template_copy|${good_messages}|${fixtures}/big_main.txt|${good_password}|copies only 1024")
  foreach(case ${cases})
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 messages)
    list(GET fields 2 main)
    list(GET fields 3 password)
    list(GET fields 4 expected)
    add_test(NAME catpack.refuses.${name}
             COMMAND catpack ${messages} ${main} ${password} ${fixtures}/${name}.cpp)
    set_tests_properties(catpack.refuses.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
  endforeach()
endif()
