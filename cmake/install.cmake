# Installed layout (GNUInstallDirs): the programs in bin/, everything the player opens at run time under
# share/orro/ (the default orro.yaml and assets/), the desktop entry, icon, metainfo, the kiosk unit, and the
# copyright file in share/doc/orro/.
include(GNUInstallDirs)
set(ORRO_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/orro)

install(TARGETS orro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(src ${ORRO_TOOL_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  string(REPLACE "_" "-" exe ${name})
  if(NOT exe MATCHES "^make-")
    install(TARGETS ${exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The installed default configuration plays ~/Music rather than a folder beside the program's data. It is
# written at build time, and the build fails when orro.yaml no longer has the line that is replaced.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/installed/orro.yaml
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/orro.yaml -DOUT=${CMAKE_BINARY_DIR}/installed/orro.yaml
          -P ${CMAKE_SOURCE_DIR}/cmake/installed_config.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/orro.yaml ${CMAKE_SOURCE_DIR}/cmake/installed_config.cmake
  COMMENT "Writing the installed orro.yaml")
add_custom_target(orro_installed_config ALL DEPENDS ${CMAKE_BINARY_DIR}/installed/orro.yaml)
install(FILES ${CMAKE_BINARY_DIR}/installed/orro.yaml DESTINATION ${CMAKE_INSTALL_DATADIR}/orro)
# Inter's 18pt and 24pt Regular files are the same bytes: the first is installed as a link to the second.
file(SHA256 ${CMAKE_SOURCE_DIR}/assets/fonts/Inter/Inter_18pt-Regular.ttf ORRO_INTER_18)
file(SHA256 ${CMAKE_SOURCE_DIR}/assets/fonts/Inter/Inter_24pt-Regular.ttf ORRO_INTER_24)
if(NOT ORRO_INTER_18 STREQUAL ORRO_INTER_24)
  message(FATAL_ERROR "Inter_18pt-Regular.ttf and Inter_24pt-Regular.ttf differ: install both, not a link")
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orro/assets
  PATTERN Inter_18pt-Regular.ttf EXCLUDE)
install(CODE "
  set(inter \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/orro/assets/fonts/Inter\")
  message(STATUS \"Installing: \${inter}/Inter_18pt-Regular.ttf -> Inter_24pt-Regular.ttf\")
  file(REMOVE \"\${inter}/Inter_18pt-Regular.ttf\")
  file(CREATE_LINK Inter_24pt-Regular.ttf \"\${inter}/Inter_18pt-Regular.ttf\" SYMBOLIC)")

# The metainfo's release is this project's version, dated ORRO_RELEASE_DATE (CMakeLists.txt).
if(NOT ORRO_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "ORRO_RELEASE_DATE must be YYYY-MM-DD, not '${ORRO_RELEASE_DATE}'")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/io.orro.Orro.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/installed/io.orro.Orro.metainfo.xml @ONLY)

# The kiosk unit's folder. ORRO_SYSTEMD_UNIT_DIR overrides it (relative: under the install prefix). Otherwise,
# when the prefix is the one systemd was installed with (/usr), the folder systemd.pc names
# (systemdsystemunitdir: /lib/systemd/system on Debian 12); under any other prefix, or without systemd.pc,
# lib/systemd/system under the prefix (systemd also reads /usr/local/lib/systemd/system).
set(ORRO_SYSTEMD_UNIT_DIR "" CACHE PATH "Where the kiosk unit orro.service goes (empty: from pkg-config systemd)")
if(ORRO_SYSTEMD_UNIT_DIR)
  set(ORRO_UNIT_DIR "${ORRO_SYSTEMD_UNIT_DIR}")
else()
  set(ORRO_UNIT_DIR lib/systemd/system)
  pkg_get_variable(ORRO_SYSTEMD_PREFIX systemd prefix)
  if(ORRO_SYSTEMD_PREFIX AND CMAKE_INSTALL_PREFIX STREQUAL ORRO_SYSTEMD_PREFIX)
    pkg_get_variable(ORRO_SYSTEMD_UNITDIR systemd systemdsystemunitdir)
    if(ORRO_SYSTEMD_UNITDIR)
      set(ORRO_UNIT_DIR "${ORRO_SYSTEMD_UNITDIR}")
    endif()
  endif()
endif()
message(STATUS "Kiosk unit folder: ${ORRO_UNIT_DIR}")
# The user unit for bluez's mpris-proxy: systemd.pc's systemduserunitdir under its own prefix, else
# lib/systemd/user under the prefix.
set(ORRO_USER_UNIT_DIR lib/systemd/user)
if(ORRO_SYSTEMD_PREFIX AND CMAKE_INSTALL_PREFIX STREQUAL ORRO_SYSTEMD_PREFIX)
  pkg_get_variable(ORRO_SYSTEMD_USERUNITDIR systemd systemduserunitdir)
  if(ORRO_SYSTEMD_USERUNITDIR)
    set(ORRO_USER_UNIT_DIR "${ORRO_SYSTEMD_USERUNITDIR}")
  endif()
endif()

# The desktop entry and the unit name the installed program and its data folder by absolute paths. They are
# written when the install runs, so that `cmake --install <build> --prefix <dir>` gets paths under <dir> and
# not under the prefix the build was configured with. (DESTDIR is not part of the paths, as it should not be.)
install(CODE "
  set(ORRO_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(ORRO_STAGE_DIR \"${CMAKE_BINARY_DIR}/installed\")
  set(ORRO_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ORRO_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/configure_installed.cmake)
install(FILES ${CMAKE_BINARY_DIR}/installed/orro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/installed/io.orro.Orro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orro.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${CMAKE_BINARY_DIR}/installed/orro.service DESTINATION ${ORRO_UNIT_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orro-mpris-proxy.service DESTINATION ${ORRO_USER_UNIT_DIR})
include(${CMAKE_SOURCE_DIR}/cmake/man_pages.cmake)
# The licences: MIT for the program, the SIL Open Font License for the bundled fonts (machine-readable form).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
