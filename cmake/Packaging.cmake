# What `cmake --install` puts where, and the packages CPack makes of it: on Linux three Debian
# packages (s11sweep with the two programs; libs11visa1, the shared VISA library; libs11visa-dev,
# its headers, unversioned link, pkg-config and CMake files and libs11visa(7)), a zip for the
# Windows build. Only the programs, the library, their manual pages, the sample Touchstone files,
# the README, changelog and licence are installed; tests, benchmarks and fuzz targets never are.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library in Debian's multiarch folder when the compiler names one.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(S11VISA_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(S11VISA_LIBDIR ${CMAKE_INSTALL_LIBDIR})
endif()
set(S11VISA_LIB_PACKAGE libs11visa${PROJECT_VERSION_MAJOR})

set(S11_EXAMPLES ${PROJECT_SOURCE_DIR}/examples/dual-band-antenna.s1p ${PROJECT_SOURCE_DIR}/examples/low-pass-filter.s2p)

if(WIN32)
  # Unpacked anywhere on Windows: the programs at the top, beside text files that Windows opens
  # by double-click (.txt, CR LF): a README for Windows users, the licence and the manual pages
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
  foreach(source s11sweep.1 vnasim.1 libs11visa.7)
    get_filename_component(page ${source} NAME_WE)
    # Plain ASCII without overstriking, 78 columns as man sets them.
    add_custom_command(OUTPUT ${text_dir}/${page}.txt
      COMMAND ${CMAKE_COMMAND} -E make_directory ${text_dir}
      COMMAND ${S11_GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/man/${source} > ${text_dir}/${page}.lf
      COMMAND ${CMAKE_COMMAND} -DIN=${text_dir}/${page}.lf -DOUT=${text_dir}/${page}.txt -P
              ${PROJECT_SOURCE_DIR}/cmake/to-crlf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${source} ${PROJECT_SOURCE_DIR}/cmake/to-crlf.cmake
      VERBATIM)
    list(APPEND windows_texts ${text_dir}/${page}.txt)
  endforeach()
  add_custom_target(windows_texts ALL DEPENDS ${windows_texts})
  install(TARGETS s11sweep vnasim RUNTIME DESTINATION . COMPONENT programs)
  install(FILES ${windows_texts} DESTINATION . COMPONENT programs)
  install(FILES ${S11_EXAMPLES} DESTINATION examples COMPONENT programs)
  # The VISA library: s11visa.dll beside the programs, its import library and headers for C
  # programs built with MinGW-w64.
  install(TARGETS s11visa RUNTIME DESTINATION . COMPONENT libs11visa ARCHIVE DESTINATION lib COMPONENT dev)
  install(FILES link/include/visa.h link/include/visatype.h DESTINATION include COMPONENT dev)
else()
  install(TARGETS s11sweep vnasim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  # Manual pages and the changelog, compressed as Debian installs them.
  foreach(pair "man/s11sweep.1=man/s11sweep.1.gz" "man/vnasim.1=man/vnasim.1.gz" "man/libs11visa.7=man/libs11visa.7.gz"
               "packaging/changelog=doc/changelog.gz")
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
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  # The library's page goes with what a C programmer installs to build against it.
  install(FILES ${CMAKE_BINARY_DIR}/man/libs11visa.7.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man7 COMPONENT dev)
  # A native package's changelog is changelog.gz (no Debian revision in the version).
  foreach(package s11sweep=programs ${S11VISA_LIB_PACKAGE}=libs11visa libs11visa-dev=dev)
    string(REPLACE "=" ";" package "${package}")
    list(GET package 0 name)
    list(GET package 1 component)
    install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name}
            COMPONENT ${component})
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} RENAME copyright COMPONENT ${component})
  endforeach()
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
  install(FILES ${S11_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DATADIR}/s11sweep/examples COMPONENT programs)

  # The VISA library: the versioned library for programs that load it, and for building against
  # it the unversioned link, the headers (in a folder of their own, beside a vendor's visa.h),
  # a pkg-config file and a CMake package (find_package(s11visa), target s11visa::s11visa).
  install(TARGETS s11visa EXPORT s11visaTargets
          LIBRARY DESTINATION ${S11VISA_LIBDIR} COMPONENT libs11visa NAMELINK_COMPONENT dev)
  install(FILES link/include/visa.h link/include/visatype.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/s11visa
          COMPONENT dev)
  # Relocatable: the prefix is found from where the .pc file lies.
  file(RELATIVE_PATH S11VISA_PC_TO_PREFIX /prefix/${S11VISA_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" S11VISA_PC_TO_PREFIX "${S11VISA_PC_TO_PREFIX}")
  configure_file(link/packaging/s11visa.pc.in ${CMAKE_BINARY_DIR}/s11visa.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/s11visa.pc DESTINATION ${S11VISA_LIBDIR}/pkgconfig COMPONENT dev)
  set(cmake_dir ${S11VISA_LIBDIR}/cmake/s11visa)
  install(EXPORT s11visaTargets NAMESPACE s11visa:: DESTINATION ${cmake_dir} COMPONENT dev)
  configure_package_config_file(link/packaging/s11visaConfig.cmake.in ${CMAKE_BINARY_DIR}/s11visaConfig.cmake
                                INSTALL_DESTINATION ${cmake_dir})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/s11visaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/s11visaConfig.cmake ${CMAKE_BINARY_DIR}/s11visaConfigVersion.cmake
          DESTINATION ${cmake_dir} COMPONENT dev)
endif()

set(CPACK_PACKAGE_NAME s11sweep)
set(CPACK_PACKAGE_VENDOR "the s11sweep developers")
if(WIN32)
  # A Debian package's synopsis is the first line of its component's description instead.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "S11 sweep client for a network analyser's SCPI socket")
endif()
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
  # One package per component.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL programs libs11visa dev)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME s11sweep)
  set(CPACK_DEBIAN_LIBS11VISA_PACKAGE_NAME ${S11VISA_LIB_PACKAGE})
  set(CPACK_DEBIAN_LIBS11VISA_PACKAGE_SECTION libs)
  # The shlibs file that lets dpkg-shlibdeps find this library for other packages, and the
  # ldconfig trigger every package of a shared library has.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_LIBS11VISA_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/link/packaging/triggers)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/drop-ldconfig-scripts.cmake)
  set(CPACK_DEBIAN_LIBS11VISA_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libs11visa-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${S11VISA_LIB_PACKAGE} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_COMPONENT_LIBS11VISA_DESCRIPTION
      "VISA library for LAN instruments over raw sockets and VXI-11
libs11visa implements the standard VISA C API for LAN instruments: raw TCP
sockets (TCPIP::host::port::SOCKET) and VXI-11 (TCPIP::host::INSTR), with
formatted I/O, attributes, locks shared with other processes and the
instrument's own VXI-11 lock. C programs and pyvisa's ctypes backend load it
in place of a vendor's VISA library; it installs beside one.")
  set(CPACK_COMPONENT_DEV_DESCRIPTION
      "VISA library for LAN instruments - development files
The headers visa.h and visatype.h (in /usr/include/s11visa), the unversioned
link, a pkg-config file (s11visa) and a CMake package (find_package(s11visa),
target s11visa::s11visa) for building C and C++ programs against libs11visa,
and its manual page, libs11visa(7).")
  # Plain text: CPack indents it and marks the empty line as the control file wants.
  set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
      "S11 sweep client for a network analyser's SCPI socket
s11sweep opens a vector network analyser's raw SCPI socket (TCP port 8888 of
this machine) through its own VISA layer, sets up one S11 trace and a
101-point sweep from 100 MHz to 12 GHz, runs one sweep, reads the complex
trace as an IEEE 488.2 binary block and lists frequency, real and imaginary
part per point.

vnasim, a simulated two-port analyser with a SCPI server on a raw socket and
over VXI-11, lets s11sweep and other automation scripts run without an
instrument; it can replay a measured device from a Touchstone file.")
endif()

include(CPack)
