# End-to-end tests of the Windows program under Wine, run on this machine: Velmorix.exe and the
# test fixtures come from the `windows` preset's build (build/windows); each test skips itself,
# saying why, when Wine or that build is missing. One throw-away Wine prefix serves the run.
set(VELMORIX_WINDOWS_BUILD ${PROJECT_SOURCE_DIR}/build/windows CACHE PATH "The build folder of the windows preset")
set(VELMORIX_WINE_E2E_SESSION ${CMAKE_CURRENT_BINARY_DIR}/wine-e2e)

add_executable(velmorix_wine_e2e_tests test_velmorix_wine.cpp XSession.cpp CaptureChecks.cpp Scenarios.cpp)
target_link_libraries(velmorix_wine_e2e_tests PRIVATE velmorix_core GTest::gtest GTest::gtest_main Qt6::Gui X11::X11 X11::Xfixes)
target_compile_definitions(velmorix_wine_e2e_tests PRIVATE
  VELMORIX_WINDOWS_BUILD="${VELMORIX_WINDOWS_BUILD}"
  VELMORIX_WINE_SESSION="${VELMORIX_WINE_E2E_SESSION}"
  VELMORIX_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")

add_test(NAME wine_e2e_prefix COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine-session.sh prefix ${VELMORIX_WINE_E2E_SESSION})
add_test(NAME wine_e2e_cleanup COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine-session.sh stop ${VELMORIX_WINE_E2E_SESSION})
set_tests_properties(wine_e2e_prefix PROPERTIES FIXTURES_SETUP wine_e2e SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS e2e)
set_tests_properties(wine_e2e_cleanup PROPERTIES FIXTURES_CLEANUP wine_e2e LABELS e2e)
# A short soak of the Windows program's desktop under Wine (bench/soak.sh, in a Wine session of
# its own): 100 captures, what the process holds counted after 20 and after 100.
add_test(NAME soak_wine COMMAND ${PROJECT_SOURCE_DIR}/bench/soak.sh wine ${VELMORIX_WINDOWS_BUILD})
# About two minutes here; the time limit only ends a run that hangs.
set_tests_properties(soak_wine PROPERTIES ENVIRONMENT "CAPTURES=100;WARM_UP=20" LABELS e2e RUN_SERIAL TRUE
                     TIMEOUT 600 SKIP_RETURN_CODE 77)
# One X server and one Wine server each, real waits: one at a time.
gtest_discover_tests(velmorix_wine_e2e_tests PROPERTIES LABELS e2e RUN_SERIAL TRUE TIMEOUT 180
                     FIXTURES_REQUIRED wine_e2e DISCOVERY_TIMEOUT 60)
