# The release zip of a Windows build: lumeroth.exe, the font beside it and a README for
# Windows users, as lumeroth-VERSION-windows-ARCH.zip in the build folder.
if(NOT TARGET lumeroth)
  return()
endif()
set(LUMEROTH_WINDOWS_ZIP
  ${CMAKE_BINARY_DIR}/lumeroth-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}.zip)
set(stage ${CMAKE_BINARY_DIR}/zip)
add_custom_command(OUTPUT ${LUMEROTH_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:lumeroth> ${CMAKE_SOURCE_DIR}/graphics/font.dat
    ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt ${stage}
  # Windows users open it in Notepad: CRLF line ends.
  COMMAND ${CMAKE_COMMAND} -DFILE=${stage}/README.txt -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
    ${CMAKE_COMMAND} -E tar cf ${LUMEROTH_WINDOWS_ZIP}.part --format=zip
    lumeroth.exe font.dat README.txt
  COMMAND ${CMAKE_COMMAND} -E rename ${LUMEROTH_WINDOWS_ZIP}.part ${LUMEROTH_WINDOWS_ZIP}
  DEPENDS lumeroth ${CMAKE_SOURCE_DIR}/graphics/font.dat
    ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMENT "Packing ${LUMEROTH_WINDOWS_ZIP}"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${LUMEROTH_WINDOWS_ZIP})
