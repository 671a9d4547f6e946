# The Debian package (scripts/package.sh): `cpack -G DEB` in a build configured with the prefix /usr makes
# orro_<version>_<arch>.deb of what `cmake --install` installs. The library dependencies come from the
# binaries (dpkg-shlibdeps, from dpkg-dev); the fonts the toolkit looks up by family ("Arial", found as
# Liberation Sans through fontconfig) are data, named here. The Noto fonts draw the scripts and emoji that the
# player's own font lacks: recommended, so that a small system may leave them out (such titles show boxes).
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
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
# remote.mpris needs a session bus (a desktop has one; a kiosk gets one from dbus-user-session), and a
# headset's buttons come through bluez's mpris-proxy.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "dbus-user-session, bluez")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The changelog a native Debian package carries (share/doc/orro/changelog.gz, compressed without a time stamp):
# one entry for this version, dated ORRO_RELEASE_DATE.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${ORRO_RELEASE_DATE}")
set(_year ${CMAKE_MATCH_1})
math(EXPR _month "${CMAKE_MATCH_2}")
set(_day_text ${CMAKE_MATCH_3})
math(EXPR _day "${CMAKE_MATCH_3}")
# The day of the week (Sakamoto's method), for the RFC 5322 date.
set(_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR _m0 "${_month} - 1")
list(GET _offsets ${_m0} _offset)
set(_y ${_year})
if(_month LESS 3)
  math(EXPR _y "${_y} - 1")
endif()
math(EXPR _weekday "(${_y} + ${_y} / 4 - ${_y} / 100 + ${_y} / 400 + ${_offset} + ${_day}) % 7")
set(_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET _weekdays ${_weekday} _weekday_name)
list(GET _months ${_m0} _month_name)
set(ORRO_CHANGELOG_DATE "${_weekday_name}, ${_day_text} ${_month_name} ${_year} 00:00:00 +0000")
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/installed/changelog @ONLY)
find_program(ORRO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/installed/changelog.gz
  COMMAND ${ORRO_GZIP} -9nkf ${CMAKE_BINARY_DIR}/installed/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/installed/changelog)
add_custom_target(orro_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/installed/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/installed/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_SOURCE_IGNORE_FILES "/build.*/" "/\\\\.git/" "__pycache__" "/Music-demo/")
include(CPack)
