# The Debian package (scripts/package.sh): `cpack -G DEB` in a build configured with the prefix /usr makes
# orro_<version>_<arch>.deb of what `cmake --install` installs. The library dependencies come from the
# binaries (dpkg-shlibdeps, from dpkg-dev); the fonts the toolkit looks up by family ("Arial", found as
# Liberation Sans through fontconfig) are data, named here.
set(ORRO_PACKAGE_CONTACT "The Orro developers <orro@example.org>"
    CACHE STRING "The package's maintainer: name <address>")
set(CPACK_PACKAGE_NAME orro)
set(CPACK_PACKAGE_VENDOR "The Orro developers")
set(CPACK_PACKAGE_CONTACT "${ORRO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen music player for small displays")
# The long description, as dpkg shows it: lines of at most 79 characters.
set(CPACK_PACKAGE_DESCRIPTION [=[
Orro plays the MP3 files of one music folder on a small fixed-size screen,
such as the 480x320 displays mounted on single-board computers. It browses
by songs, albums and artists, and shows the cover picture, title, artist and
progress of the track that plays. It is driven by the keyboard and a pointer,
and can run as a kiosk through the included systemd unit.]=])
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# The install writes absolute paths (desktop entry, unit) from the prefix: stage with DESTDIR, not by moving
# the prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/" "/\\\\.git/" "__pycache__" "/Music-demo/")
include(CPack)
