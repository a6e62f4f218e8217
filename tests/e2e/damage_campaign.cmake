# The campaign of damaged self-extractors: build/bin/damage-campaign N for
# long runs, and a short seeded run in the test suite. It makes its own Wine
# prefix and display, but shares the machine with the other Wine tests.
configure_file(${CMAKE_CURRENT_LIST_DIR}/damage_campaign.py ${BIN_DIR}/damage-campaign @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
add_test(NAME damage_campaign
  COMMAND ${BIN_DIR}/damage-campaign 60 --seed 20261213 --work ${CMAKE_BINARY_DIR}/damage-campaign-ci)
set_tests_properties(damage_campaign PROPERTIES RESOURCE_LOCK wine TIMEOUT 900)
