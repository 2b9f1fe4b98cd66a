# What `cmake --install` puts where, and the Debian package (cpack -G DEB).
# Installed programs find their data in ../share/orvent-arm beside bin/.
include(GNUInstallDirs)

install(TARGETS orvent-arm orvent-cli orvent-demo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(_share ${CMAKE_INSTALL_DATADIR}/orvent-arm)
foreach(_dir templates map licenses)
  if(EXISTS ${CMAKE_SOURCE_DIR}/data/${_dir})
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/${_dir} DESTINATION ${_share})
  endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/orvent-arm.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(_size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/icons/orvent-arm-${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME orvent-arm.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/icons/orvent-arm.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/example.orvent.arm.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages, compressed as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(_page orvent-arm orvent-cli orvent-demo-server)
  set(_gz ${CMAKE_BINARY_DIR}/man/${_page}.1.gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_SOURCE_DIR}/docs/man/${_page}.1 > ${_gz}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${_page}.1 VERBATIM)
  list(APPEND _man_pages ${_gz})
endforeach()
add_custom_target(orvent_man_pages ALL DEPENDS ${_man_pages})
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What Debian asks of every package: the copyright (machine-readable), the
# changelog (compressed reproducibly) and the lintian overrides with reasons.
set(_debian ${CMAKE_SOURCE_DIR}/cmake/debian)
set(_changelog ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND ${GZIP_PROGRAM} -9nc ${_debian}/changelog > ${_changelog}
  DEPENDS ${_debian}/changelog VERBATIM)
add_custom_target(orvent_debian_changelog ALL DEPENDS ${_changelog})
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/orvent-arm)
install(FILES ${_debian}/copyright ${_changelog} DESTINATION ${_doc})
install(FILES ${_debian}/orvent-arm.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME orvent-arm)

# The demo server as a service: the unit is shipped, never enabled.
install(FILES ${CMAKE_SOURCE_DIR}/server/orvent-demo-server.service DESTINATION lib/systemd/system)

set(CPACK_PACKAGE_NAME orvent-arm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision: the changelog's (cmake/debian/changelog) top entry.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "ORVENT <support@orvent.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Operator's workstation of the ORVENT metering system")
# Description lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Browse terminals and meters; read, chart and print heat, water\n\
and electricity reports. Includes orvent-cli (the driver without windows)\n\
and orvent-demo-server (a demo server).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The office and the print client are started, not linked: named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libreoffice-calc-nogui | libreoffice-calc, cups-client, fonts-liberation2, libjs-leaflet, qt6-translations-l10n")
# The office's UNO libraries live outside the linker's path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/lib/libreoffice/program)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
