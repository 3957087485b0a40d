# What `cmake --install` puts where, and the packages CPack makes of it: a Debian package on
# Linux, a zip for the Windows build. Only the two programs, their manual pages, the README and
# the licence are installed; tests, benchmarks and fuzz targets never are.
include(GNUInstallDirs)

if(WIN32)
  # Unpacked anywhere on Windows: the programs at the top, beside the README and the licence.
  install(TARGETS s11sweep vnasim RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(TARGETS s11sweep vnasim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages, compressed as Debian installs them.
  foreach(page s11sweep.1 vnasim.1)
    set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/man/${page} > ${gz}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
      VERBATIM)
    list(APPEND manual_pages ${gz})
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
  install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME s11sweep)
set(CPACK_PACKAGE_VENDOR "the s11sweep developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "S11 sweep client for a vector network analyser's SCPI socket, with a simulated analyser")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME s11sweep-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "s11sweep maintainers <maintainers@s11sweep.invalid>")
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "S11 sweep client for a vector network analyser's SCPI socket
 s11sweep opens a vector network analyser's raw SCPI socket (TCP port 8888 of
 this machine) through its own VISA layer, sets up one S11 trace and a
 101-point sweep from 100 MHz to 12 GHz, runs one sweep, reads the complex
 trace as an IEEE 488.2 binary block and lists frequency, real and imaginary
 part per point.
 .
 vnasim, a simulated one-port analyser with a SCPI server, lets s11sweep and
 other automation scripts run without an instrument; it can replay a measured
 device from a Touchstone file.")
endif()

include(CPack)
