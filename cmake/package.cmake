# One Debian package with the programs, the plugin list, the desktop entries,
# icon, file type, manual pages and completion: `cpack -G DEB` in a build
# configured as scripts/build-deb does. Its dependencies come from the
# binaries (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME velto)
set(CPACK_PACKAGE_VENDOR velto)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inverse-telecine editor, metric collector and batch front end")
set(CPACK_PACKAGE_DESCRIPTION "Turns telecined or partly telecined video (29.97 fps NTSC with film inside)
back into progressive frames, frame by frame, by hand and with automatic help.
velto is the interactive editor, harv the batch metric collector, and
velto-cli runs collection, pattern guidance, export and rendering without a window.")
set(CPACK_PACKAGE_CONTACT "velto developers <velto@localhost>" CACHE STRING "The package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Installs go through DESTDIR, so absolute destinations (/etc) land in the package, not on this machine.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
if(VELTO_CONFIG_DIR)
  # The plugin list is the user's to edit: dpkg keeps the edits across upgrades.
  file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "${VELTO_CONFIG_DIR}/filterlist.txt\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)
endif()
include(CPack)
