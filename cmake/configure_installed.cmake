# Runs at install time (install(SCRIPT)): writes the desktop entry and the kiosk unit with the absolute paths of
# the prefix being installed to. Given ORRO_SOURCE_DIR, ORRO_STAGE_DIR, ORRO_BINDIR and ORRO_DATADIR.
foreach(name BINDIR DATADIR)
  set(dir "${ORRO_${name}}")
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  set(full_${name} "${dir}")
endforeach()
set(CMAKE_INSTALL_FULL_BINDIR "${full_BINDIR}")
set(ORRO_DATA_DIR "${full_DATADIR}/orro")
configure_file("${ORRO_SOURCE_DIR}/packaging/orro.desktop.in" "${ORRO_STAGE_DIR}/orro.desktop" @ONLY)
configure_file("${ORRO_SOURCE_DIR}/packaging/orro.service.in" "${ORRO_STAGE_DIR}/orro.service" @ONLY)
