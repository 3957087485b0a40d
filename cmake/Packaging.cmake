# What `cmake --install` puts where, and the packages CPack makes of it: a Debian package on
# Linux, a zip for the Windows build. Only the two programs, their manual pages, the sample
# Touchstone files, the README, changelog and licence are installed; tests, benchmarks and fuzz
# targets never are.
include(GNUInstallDirs)

set(S11_EXAMPLES ${PROJECT_SOURCE_DIR}/examples/dual-band-antenna.s1p ${PROJECT_SOURCE_DIR}/examples/low-pass-filter.s2p)

if(WIN32)
  # Unpacked anywhere on Windows: the programs at the top, beside text files that Windows opens
  # by double-click (.txt, CR LF): a README for Windows users, the licence and both manual pages
  # as plain text, rendered from the man sources here.
  find_program(S11_GROFF groff REQUIRED)
  set(text_dir ${CMAKE_BINARY_DIR}/windows-text)
  set(windows_texts)
  foreach(pair "packaging/windows/README.txt=README.txt" "LICENSE=LICENSE.txt")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${text_dir}/${to}
      COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${from} -DOUT=${text_dir}/${to} -P
              ${PROJECT_SOURCE_DIR}/cmake/to-crlf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${from} ${PROJECT_SOURCE_DIR}/cmake/to-crlf.cmake
      VERBATIM)
    list(APPEND windows_texts ${text_dir}/${to})
  endforeach()
  foreach(page s11sweep vnasim)
    # Plain ASCII without overstriking, 78 columns as man sets them.
    add_custom_command(OUTPUT ${text_dir}/${page}.txt
      COMMAND ${CMAKE_COMMAND} -E make_directory ${text_dir}
      COMMAND ${S11_GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/man/${page}.1 > ${text_dir}/${page}.lf
      COMMAND ${CMAKE_COMMAND} -DIN=${text_dir}/${page}.lf -DOUT=${text_dir}/${page}.txt -P
              ${PROJECT_SOURCE_DIR}/cmake/to-crlf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/to-crlf.cmake
      VERBATIM)
    list(APPEND windows_texts ${text_dir}/${page}.txt)
  endforeach()
  add_custom_target(windows_texts ALL DEPENDS ${windows_texts})
  install(TARGETS s11sweep vnasim RUNTIME DESTINATION .)
  install(FILES ${windows_texts} DESTINATION .)
  install(FILES ${S11_EXAMPLES} DESTINATION examples)
else()
  install(TARGETS s11sweep vnasim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages and the changelog, compressed as Debian installs them.
  foreach(pair "man/s11sweep.1=man/s11sweep.1.gz" "man/vnasim.1=man/vnasim.1.gz" "packaging/changelog=doc/changelog.gz")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    get_filename_component(to_dir ${CMAKE_BINARY_DIR}/${to} DIRECTORY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${to}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${to_dir}
      COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/${from} > ${CMAKE_BINARY_DIR}/${to}
      DEPENDS ${PROJECT_SOURCE_DIR}/${from}
      VERBATIM)
    list(APPEND compressed ${CMAKE_BINARY_DIR}/${to})
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${CMAKE_BINARY_DIR}/man/s11sweep.1.gz ${CMAKE_BINARY_DIR}/man/vnasim.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # A native package's changelog is changelog.gz (no Debian revision in the version).
  install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${S11_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DATADIR}/s11sweep/examples)
endif()

set(CPACK_PACKAGE_NAME s11sweep)
set(CPACK_PACKAGE_VENDOR "the s11sweep developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "S11 sweep client for a network analyser's SCPI socket")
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
  if(CMAKE_CROSSCOMPILING AND S11_DEBIAN_ARCH)
    # dpkg would name this machine's architecture. The Depends come from the target's own
    # libraries (libc6:arm64 and so on, installed by scripts/package-check.sh arm64).
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${S11_DEBIAN_ARCH})
  endif()
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/check-shlibdeps.cmake)
  # Plain text: CPack indents it and marks the empty line as the control file wants.
  set(CPACK_PACKAGE_DESCRIPTION
      "s11sweep opens a vector network analyser's raw SCPI socket (TCP port 8888 of
this machine) through its own VISA layer, sets up one S11 trace and a
101-point sweep from 100 MHz to 12 GHz, runs one sweep, reads the complex
trace as an IEEE 488.2 binary block and lists frequency, real and imaginary
part per point.

vnasim, a simulated two-port analyser with a SCPI server on a raw socket and
over VXI-11, lets s11sweep and other automation scripts run without an
instrument; it can replay a measured device from a Touchstone file.")
endif()

include(CPack)
