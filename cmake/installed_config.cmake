# Writes the installed orro.yaml (OUT) from the project's own (IN): the same file with its music folder set to
# ~/Music. Fails when IN does not have the line it replaces exactly once, rather than installing a file that
# points at ./Music.
cmake_minimum_required(VERSION 3.25)
set(from "music_dir: ./Music")
set(to "music_dir: ~/Music")
file(STRINGS "${IN}" lines)
list(FILTER lines INCLUDE REGEX "^music_dir:")
if(NOT lines STREQUAL from)
  message(FATAL_ERROR "${IN}: expected the one line '${from}' to make the installed configuration from; "
                      "found: '${lines}'. Update cmake/installed_config.cmake with it.")
endif()
file(READ "${IN}" text)
string(REPLACE "\n${from}\n" "\n${to}\n" replaced "\n${text}")
string(SUBSTRING "${replaced}" 1 -1 replaced)
if(replaced STREQUAL text)
  message(FATAL_ERROR "${IN}: the line '${from}' was not replaced")
endif()
file(WRITE "${OUT}.tmp" "${replaced}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
