# Run by cpack before it makes the Debian package: without dpkg-shlibdeps CPack would quietly
# make a package with no Depends at all, which installs and then fails to start.
find_program(S11_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT S11_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps is missing (Debian package dpkg-dev): it computes the package's "
                      "Depends, and a package without them would not be installable safely. "
                      "Run scripts/install-deps.sh or apt-get install dpkg-dev.")
endif()
