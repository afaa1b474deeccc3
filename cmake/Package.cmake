# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does it all).
# It holds exactly what the install rules install, under /usr.

set(TORVANE_MAINTAINER "Torvane developers <torvane@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR Torvane)
set(CPACK_PACKAGE_CONTACT "${TORVANE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TORVANE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small, fast editor for PHP source files")
set(CPACK_PACKAGE_DESCRIPTION
    "Torvane is a desktop editor for PHP source files: one window, one document, PHP
colouring as you type, find and replace, comment toggling, word completion, a dark
and a light theme. It saves every byte of a file back as it found it; only line ends
become LF.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out from the binary's shared libraries (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
