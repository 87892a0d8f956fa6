# Installing on Linux, and the .deb package. The programs read font.dat from their own folder,
# so they and the font sit together in lib/lumeroth, with links in bin; the desktop entry and
# the icon theme's pictures go where the desktop looks for them.

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bin-links)
foreach(program lumeroth lumeroth-console lumeroth-font lumeroth-wire)
  file(CREATE_LINK ../${LUMEROTH_PROGRAM_DIR}/${program} ${CMAKE_BINARY_DIR}/bin-links/${program}
    SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/bin-links/${program} DESTINATION bin)
endforeach()

# The service: its settings file in the system's /etc/default (only for a package, or an install
# with the prefix /usr, whose unit reads it; an install under another prefix leaves /etc alone),
# and the modules it needs loaded at boot.
set(service_dist ${CMAKE_SOURCE_DIR}/frontends/console/dist)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL \"${service_dist}/lumeroth.default\" DESTINATION /etc/default RENAME lumeroth)
  endif()")
install(FILES ${service_dist}/lumeroth-modules.conf DESTINATION lib/modules-load.d
  RENAME lumeroth.conf)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION share/doc/lumeroth)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumeroth)
set(CPACK_PACKAGE_VENDOR "Lumeroth")
set(CPACK_PACKAGE_CONTACT "Lumeroth developers <lumeroth@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "system monitor on a Noritake 128x64 VFD module on the parallel port")
# The summary above is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Lumeroth shows the date and time, a graph of the last 124 CPU readings, the
CPU load and the available memory on a Noritake 800-series graphic VFD module
wired to the parallel port, redrawn every second. Without a module it shows
the same picture on a virtual display, in a window or in a terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/lumeroth/lumeroth")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The dialogs' fonts in the classic widths, and the About box's link in the browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, xdg-utils")
# Removing stops the service, purging removes its settings, upgrading restarts it if it runs;
# installing neither enables nor starts it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
  ${CMAKE_SOURCE_DIR}/packaging/debian/postrm ${CMAKE_SOURCE_DIR}/packaging/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
