# Test programs of a Windows build run under Wine (CMAKE_CROSSCOMPILING_EMULATOR). The build's
# Wine prefix is made here, at configure time, so that no two test runs or test discoveries
# ever race to create it; every test then needs the fixture below, which keeps one Wine
# server running for the whole run (each program would otherwise wait for a server of its
# own) and stops it at the end.
find_program(LUMEROTH_WINE wine REQUIRED)
find_program(LUMEROTH_WINESERVER wineserver REQUIRED)
set(LUMEROTH_WINE_ENV WINEPREFIX=${LUMEROTH_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)

if(NOT EXISTS ${LUMEROTH_WINEPREFIX}/system.reg)
  message(STATUS "Creating the Wine prefix ${LUMEROTH_WINEPREFIX}")
  execute_process(COMMAND env ${LUMEROTH_WINE_ENV} ${LUMEROTH_WINE} wineboot --init
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
  execute_process(COMMAND env ${LUMEROTH_WINE_ENV} ${LUMEROTH_WINESERVER} --wait TIMEOUT 120)
  if(NOT EXISTS ${LUMEROTH_WINEPREFIX}/system.reg)
    message(FATAL_ERROR "Wine could not create its prefix ${LUMEROTH_WINEPREFIX} (${result})")
  endif()
endif()

# The server is started without our output streams (CTest would wait for it to close them);
# one that is already running is used as it is.
add_test(NAME Wine.StartServer COMMAND sh -c
  "{ ${LUMEROTH_WINESERVER} -p || true; } </dev/null >/dev/null 2>&1 && ${LUMEROTH_WINE} cmd /c exit 0 </dev/null >/dev/null 2>&1")
add_test(NAME Wine.StopServer COMMAND sh -c "${LUMEROTH_WINESERVER} -k || true")
set_tests_properties(Wine.StartServer Wine.StopServer PROPERTIES
  ENVIRONMENT "${LUMEROTH_WINE_ENV}")
set_tests_properties(Wine.StartServer PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(Wine.StopServer PROPERTIES FIXTURES_CLEANUP wine)
