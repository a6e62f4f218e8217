# The stub's parts made at build time by host programs: the packed message
# catalogue (catpack, built by the host world and handed in as CATPACK) and
# the program icon.
if(NOT CATPACK)
  message(FATAL_ERROR "The stub needs the catalogue packer: configure the top-level "
                      "build, which builds catpack and passes -DCATPACK=<path>.")
endif()

include(${CMAKE_SOURCE_DIR}/catalogue/pack.cmake)
pack_catalogue(${CATPACK} ${CMAKE_CURRENT_BINARY_DIR}/catalogue_data.cpp)
list(APPEND STUB_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/catalogue_data.cpp)

# stub/brixel.rc (in the stub's sources) names brixel.ico, drawn here.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/brixel.ico
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_icon.py ${CMAKE_CURRENT_BINARY_DIR}/brixel.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icon.py
  COMMENT "Drawing the program icon"
  VERBATIM)
# The manifest goes in without the indentation of its source, which the
# stub would carry for nothing; the copy is rewritten only when it changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/stub/brixel.manifest)
file(READ ${CMAKE_SOURCE_DIR}/stub/brixel.manifest manifest_text)
string(REGEX REPLACE "\n[ ]+" "\n" manifest_text "${manifest_text}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/brixel.manifest CONTENT "${manifest_text}" @ONLY)
set_source_files_properties(${CMAKE_SOURCE_DIR}/stub/brixel.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/brixel.ico;${CMAKE_CURRENT_BINARY_DIR}/brixel.manifest")
list(APPEND STUB_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/brixel.ico)
