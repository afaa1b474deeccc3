# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does it all).
# It holds exactly what the install rules install, under /usr.

# The licence: Torvane's and that of the editor control linked into the binary, as
# Debian's machine-readable copyright file (the full GPL is in /usr/share/common-licenses).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torvane)
# Beside it the releases, in Debian's changelog format, compressed as Debian installs it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
execute_process(COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog
    OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torvane)

set(TORVANE_MAINTAINER "Torvane developers <torvane@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR Torvane)
set(CPACK_PACKAGE_CONTACT "${TORVANE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TORVANE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small, fast editor for PHP source files")
set(CPACK_PACKAGE_DESCRIPTION
    "Torvane is a desktop editor for PHP source files: one window, one document, PHP
colouring as you type, find and replace, comment toggling, word completion, a
dark and a light theme. It keeps a file's bytes as they are: besides what you
edit, saving changes only this: CR LF and a lone CR become LF, a LF is added
after a last line that has none, and blanks just typed at the end of the line
that holds the caret are not written.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out from the binary's shared libraries (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
