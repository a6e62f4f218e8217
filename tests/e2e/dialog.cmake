# The main dialog, the meter and the busy pump, worked through the driver.
add_wine_test(NAME dialog-texts COMMAND ${CMAKE_CURRENT_LIST_DIR}/dialog_texts.py)
add_wine_test(NAME dialog-unzip COMMAND ${CMAKE_CURRENT_LIST_DIR}/dialog_unzip.py)
add_wine_test(NAME dialog-meter COMMAND ${CMAKE_CURRENT_LIST_DIR}/dialog_meter.py TIMEOUT 900)
add_wine_test(NAME dialog-commands COMMAND ${CMAKE_CURRENT_LIST_DIR}/dialog_commands.py)
