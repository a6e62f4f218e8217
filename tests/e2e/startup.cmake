# Start-up and container checks of built self-extractors, under Wine.
add_wine_test(NAME startup-checks COMMAND ${CMAKE_CURRENT_LIST_DIR}/startup_checks.py TIMEOUT 600)
