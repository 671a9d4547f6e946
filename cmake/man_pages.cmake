# The manual pages: orro(1), orro-scan(1) and orro-widgets(1) from docs/man/, and orro.yaml(5) made from the
# README's configuration reference (cmake/config_man_page.cmake). Written into build/man/, installed
# compressed (gzip -9n, no time stamp) into share/man/man1 and man5.
set(ORRO_MAN_DIR ${CMAKE_BINARY_DIR}/man)
find_program(ORRO_GZIP gzip REQUIRED)
set(ORRO_MAN_PAGES)
foreach(page orro.1 orro-scan.1 orro-widgets.1)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.in ${ORRO_MAN_DIR}/${page} @ONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/docs/man/orro.yaml.5.in ${ORRO_MAN_DIR}/orro.yaml.5.head @ONLY)
add_custom_command(OUTPUT ${ORRO_MAN_DIR}/orro.yaml.5
  COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/README.md -DHEAD=${ORRO_MAN_DIR}/orro.yaml.5.head
          -DOUT=${ORRO_MAN_DIR}/orro.yaml.5 -P ${CMAKE_SOURCE_DIR}/cmake/config_man_page.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${ORRO_MAN_DIR}/orro.yaml.5.head
          ${CMAKE_SOURCE_DIR}/cmake/config_man_page.cmake
  COMMENT "Writing orro.yaml(5) from the README's configuration reference")
foreach(page orro.1 orro-scan.1 orro-widgets.1 orro.yaml.5)
  add_custom_command(OUTPUT ${ORRO_MAN_DIR}/${page}.gz
    COMMAND ${ORRO_GZIP} -9nkf ${ORRO_MAN_DIR}/${page}
    DEPENDS ${ORRO_MAN_DIR}/${page})
  list(APPEND ORRO_MAN_PAGES ${ORRO_MAN_DIR}/${page}.gz)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${ORRO_MAN_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(orro_man_pages ALL DEPENDS ${ORRO_MAN_PAGES})
