# The self-extractor in each shipped language, under a locale of its own,
# read back through the driver and measured for clipped texts. It runs in a
# Wine prefix of its own, whose resolution and reported version it changes.
set(LANGUAGES_WINE_DIR ${CMAKE_BINARY_DIR}/wine-languages)
add_test(NAME languages
  COMMAND bash ${WINE_ENV_SCRIPT} -d ${LANGUAGES_WINE_DIR} session
          ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/languages.py)
set_tests_properties(languages PROPERTIES
  RESOURCE_LOCK wine
  TIMEOUT 900
  ENVIRONMENT "BRIXEL_WINE_DIR=${LANGUAGES_WINE_DIR};BRIXEL_BIN_DIR=${BIN_DIR};PYTHONPATH=${WINE_HARNESS_DIR};PYTHONDONTWRITEBYTECODE=1")
