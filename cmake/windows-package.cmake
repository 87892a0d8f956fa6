# The release zip of a Windows build, lumeroth-VERSION-windows-ARCH.zip in the build folder:
# lumeroth.exe and lumeroth-wire.exe stripped of their debugging information, the font beside
# them, the README for Windows users, the licence and the notices of the libraries linked into
# the programs. The debugging information goes into lumeroth-VERSION-windows-ARCH-debug.zip, as
# PROGRAM.exe.debug, which each stripped program names (a debugger finds it beside it).
if(NOT TARGET lumeroth OR NOT TARGET lumeroth-wire)
  return()
endif()
set(LUMEROTH_WINDOWS_ZIP
  ${CMAKE_BINARY_DIR}/lumeroth-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}.zip)
set(LUMEROTH_WINDOWS_DEBUG_ZIP
  ${CMAKE_BINARY_DIR}/lumeroth-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}-debug.zip)
set(stage ${CMAKE_BINARY_DIR}/zip)
set(debug_stage ${CMAKE_BINARY_DIR}/zip-debug)
set(texts README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
# The programs in the zip: the monitor, and the cable check (lumeroth-wire) beside it.
set(programs lumeroth lumeroth-wire)
set(strip_commands)
foreach(program IN LISTS programs)
  list(APPEND strip_commands
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${program}>
      ${debug_stage}/${program}.exe.debug
    # The link to the debug file is made from inside its folder, so it names the file alone.
    COMMAND ${CMAKE_COMMAND} -E chdir ${debug_stage}
      ${CMAKE_OBJCOPY} --strip-debug --strip-unneeded --add-gnu-debuglink=${program}.exe.debug
      $<TARGET_FILE:${program}> ${stage}/${program}.exe)
endforeach()
add_custom_command(OUTPUT ${LUMEROTH_WINDOWS_ZIP} ${LUMEROTH_WINDOWS_DEBUG_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage} ${debug_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage} ${debug_stage}
  ${strip_commands}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/graphics/font.dat
    ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
    ${CMAKE_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt
  # Windows users open them in Notepad: CRLF line ends.
  COMMAND ${CMAKE_COMMAND} -DFILE=${stage}/README.txt -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -DFILE=${stage}/LICENSE.txt -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -DFILE=${stage}/THIRD-PARTY-NOTICES.txt
    -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
    ${CMAKE_COMMAND} -E tar cf ${LUMEROTH_WINDOWS_ZIP}.part --format=zip
    lumeroth.exe lumeroth-wire.exe font.dat ${texts}
  COMMAND ${CMAKE_COMMAND} -E chdir ${debug_stage}
    ${CMAKE_COMMAND} -E tar cf ${LUMEROTH_WINDOWS_DEBUG_ZIP}.part --format=zip
    lumeroth.exe.debug lumeroth-wire.exe.debug
  COMMAND ${CMAKE_COMMAND} -E rename ${LUMEROTH_WINDOWS_ZIP}.part ${LUMEROTH_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rename ${LUMEROTH_WINDOWS_DEBUG_ZIP}.part
    ${LUMEROTH_WINDOWS_DEBUG_ZIP}
  DEPENDS ${programs} ${CMAKE_SOURCE_DIR}/graphics/font.dat ${CMAKE_SOURCE_DIR}/LICENSE
    ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
    ${CMAKE_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt
    ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMENT "Packing ${LUMEROTH_WINDOWS_ZIP} and its debugging information"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${LUMEROTH_WINDOWS_ZIP} ${LUMEROTH_WINDOWS_DEBUG_ZIP})
