# The Win32 front end's tests: its bindings driven through the program's own windows, and
# lumeroth.exe run end to end. They need a desktop: an X server and a Wine server of their own
# for the whole run (desktop.sh), started and stopped by a fixture. Screenshots go to
# screenshots/ in the build folder.
set(win32_desktop ${CMAKE_CURRENT_SOURCE_DIR}/frontends/win32/desktop.sh)
set(win32_desktop_state ${CMAKE_CURRENT_BINARY_DIR}/win32_desktop)
# A Wine prefix of their own: Wine's desktop process takes the X display of whoever starts it
# first, and the console tests start theirs with none.
set(win32_wineprefix ${LUMEROTH_WINEPREFIX}-desktop)
set(win32_wine_env WINEPREFIX=${win32_wineprefix} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)

file(GLOB win32_test_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/frontends/win32/*_test.cpp)
add_executable(frontends_win32_tests ${win32_test_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/frontends/win32/screen_capture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/frontends/win32/ico_file.cpp)
target_link_libraries(frontends_win32_tests PRIVATE
  lumeroth_win32 lumeroth_test_support lumeroth_warnings GTest::gtest_main ZLIB::ZLIB)
target_compile_definitions(frontends_win32_tests PRIVATE
  LUMEROTH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  LUMEROTH_VERSION_TEXT="${PROJECT_VERSION}"
  LUMEROTH_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
# The end-to-end runs copy the program, its font and the recording driver from beside the
# test program, and plant a system library of their own beside the program (kept in a folder
# of its own here, so no test program loads it).
add_library(planted_library SHARED
  ${CMAKE_CURRENT_SOURCE_DIR}/frontends/win32/planted/recording_library.cpp)
set_target_properties(planted_library PROPERTIES OUTPUT_NAME planted PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/planted)
target_link_options(planted_library PRIVATE -static -Wl,--kill-at)
add_dependencies(frontends_win32_tests lumeroth recording_dlportio recording_inpout
  planted_library)
set_target_properties(frontends_win32_tests PROPERTIES CROSSCOMPILING_EMULATOR
  "${win32_desktop};run;${win32_desktop_state};env;${win32_wine_env};${LUMEROTH_WINE}")
gtest_discover_tests(frontends_win32_tests DISCOVERY_TIMEOUT 60
  TEST_LIST frontends_win32_tests_TESTS)
# Set once the tests are known (a list value does not pass through the discovery's own
# PROPERTIES). One at a time: they share the screen, the mouse and the program's
# single-instance check.
set(win32_test_properties ${CMAKE_CURRENT_BINARY_DIR}/frontends_win32_tests_properties.cmake)
file(WRITE ${win32_test_properties} [=[
set_tests_properties(${frontends_win32_tests_TESTS} PROPERTIES
  FIXTURES_REQUIRED win32_desktop RESOURCE_LOCK win32_desktop TIMEOUT 120)
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${win32_test_properties})

add_test(NAME Win32Desktop.Start COMMAND ${win32_desktop} start ${win32_desktop_state})
add_test(NAME Win32Desktop.Stop COMMAND ${win32_desktop} stop ${win32_desktop_state})
set_tests_properties(Win32Desktop.Start Win32Desktop.Stop PROPERTIES
  ENVIRONMENT "${win32_wine_env}")
set_tests_properties(Win32Desktop.Start PROPERTIES FIXTURES_SETUP win32_desktop TIMEOUT 120)
set_tests_properties(Win32Desktop.Stop PROPERTIES FIXTURES_CLEANUP win32_desktop)
