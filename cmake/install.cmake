# Installed layout (GNUInstallDirs): the programs in bin/, everything the player opens at run time under
# share/orro/ (the default orro.yaml and assets/), the desktop entry, icon, metainfo and the kiosk unit.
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

# The installed default configuration plays ~/Music rather than a folder beside the program's data.
file(READ ${CMAKE_SOURCE_DIR}/orro.yaml ORRO_DEFAULT_CONFIG)
string(REPLACE "music_dir: ./Music" "music_dir: ~/Music" ORRO_INSTALLED_CONFIG "${ORRO_DEFAULT_CONFIG}")
file(WRITE ${CMAKE_BINARY_DIR}/installed/orro.yaml "${ORRO_INSTALLED_CONFIG}")
install(FILES ${CMAKE_BINARY_DIR}/installed/orro.yaml DESTINATION ${CMAKE_INSTALL_DATADIR}/orro)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orro/assets)

configure_file(${CMAKE_SOURCE_DIR}/packaging/io.orro.Orro.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/installed/io.orro.Orro.metainfo.xml @ONLY)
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
install(FILES ${CMAKE_BINARY_DIR}/installed/orro.service DESTINATION lib/systemd/system)
