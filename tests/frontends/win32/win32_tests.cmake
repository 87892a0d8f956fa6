# The Win32 front end's tests: its bindings driven through the program's own windows, and
# lumeroth.exe run end to end. They need an X server: one Xvfb for the whole run, started and
# stopped by fixtures (after Wine's server has stopped), with Wine drawing the windows' frames
# itself so nothing waits for a window manager that is not there. Screenshots go to
# screenshots/ in the build folder.
set(win32_xvfb ${CMAKE_CURRENT_SOURCE_DIR}/frontends/win32/xvfb.sh)
set(win32_xvfb_state ${CMAKE_CURRENT_BINARY_DIR}/xvfb)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)

file(GLOB win32_test_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/frontends/win32/*_test.cpp)
add_executable(frontends_win32_tests ${win32_test_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/frontends/win32/screen_capture.cpp)
target_link_libraries(frontends_win32_tests PRIVATE
  lumeroth_win32 lumeroth_test_support lumeroth_warnings GTest::gtest_main ZLIB::ZLIB)
target_compile_definitions(frontends_win32_tests PRIVATE
  LUMEROTH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  LUMEROTH_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
# The end-to-end runs copy the program, its font and the recording driver from beside the
# test program.
add_dependencies(frontends_win32_tests lumeroth recording_dlportio)
set_target_properties(frontends_win32_tests PROPERTIES CROSSCOMPILING_EMULATOR
  "${win32_xvfb};run;${win32_xvfb_state};${CMAKE_CROSSCOMPILING_EMULATOR}")
gtest_discover_tests(frontends_win32_tests DISCOVERY_TIMEOUT 60
  PROPERTIES FIXTURES_REQUIRED "wine;xvfb" TIMEOUT 120)

add_test(NAME Xvfb.Start COMMAND sh -c
  "'${win32_xvfb}' start '${win32_xvfb_state}' && \
   ${LUMEROTH_WINE} reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /d N /f >/dev/null")
set_tests_properties(Xvfb.Start PROPERTIES
  ENVIRONMENT "${LUMEROTH_WINE_ENV}" FIXTURES_SETUP xvfb FIXTURES_REQUIRED wine)
add_test(NAME Xvfb.Stop COMMAND ${win32_xvfb} stop ${win32_xvfb_state})
set_tests_properties(Xvfb.Stop PROPERTIES FIXTURES_CLEANUP xvfb DEPENDS Wine.StopServer)
