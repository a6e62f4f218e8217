# The rules that turn the catalogue sources into code, shared by the cross
# build (for the stub and the Windows builder) and the host build (for the
# native tests and the builder). PACKER is the catpack program, as a path or
# a target name.
set(CATALOGUE_SOURCES
  ${CMAKE_SOURCE_DIR}/catalogue/messages.txt
  ${CMAKE_SOURCE_DIR}/catalogue/main_dialog.txt
  ${CMAKE_SOURCE_DIR}/catalogue/password_dialog.txt)
file(GLOB CATALOGUE_LANGUAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/catalogue/languages/*.txt)
list(SORT CATALOGUE_LANGUAGES)

# The English catalogue for the stub; every language is checked on the way.
function(pack_catalogue PACKER OUTPUT)
  add_custom_command(
    OUTPUT ${OUTPUT}
    COMMAND ${PACKER} ${CATALOGUE_SOURCES} ${OUTPUT} ${CATALOGUE_LANGUAGES}
    DEPENDS ${PACKER} ${CATALOGUE_SOURCES} ${CATALOGUE_LANGUAGES}
    COMMENT "Packing the message catalogue"
    VERBATIM)
endfunction()

# Every source as data for the builder, which packs the languages from them.
function(embed_catalogue_sources PACKER OUTPUT)
  set(named)
  foreach(source ${CATALOGUE_SOURCES} ${CATALOGUE_LANGUAGES})
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR}/catalogue ${source})
    list(APPEND named "${name}=${source}")
  endforeach()
  add_custom_command(
    OUTPUT ${OUTPUT}
    COMMAND ${PACKER} --embed ${OUTPUT} ${named}
    DEPENDS ${PACKER} ${CATALOGUE_SOURCES} ${CATALOGUE_LANGUAGES}
    COMMENT "Embedding the catalogue sources"
    VERBATIM)
endfunction()
