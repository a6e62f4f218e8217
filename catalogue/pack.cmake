# The rule that packs the catalogue sources into catalogue_data.cpp, shared by
# the cross build (for the stub) and the host build (for the native tests).
# PACKER is the catpack program, as a path or a target name.
function(pack_catalogue PACKER OUTPUT)
  set(sources
    ${CMAKE_SOURCE_DIR}/catalogue/messages.txt
    ${CMAKE_SOURCE_DIR}/catalogue/main_dialog.txt
    ${CMAKE_SOURCE_DIR}/catalogue/password_dialog.txt)
  add_custom_command(
    OUTPUT ${OUTPUT}
    COMMAND ${PACKER} ${sources} ${OUTPUT}
    DEPENDS ${PACKER} ${sources}
    COMMENT "Packing the message catalogue"
    VERBATIM)
endfunction()
