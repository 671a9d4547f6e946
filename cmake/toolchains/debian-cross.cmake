# The part the Debian cross toolchains share: the compilers named by their triple, libraries and pkg-config
# files from the triple's multiarch folders, the package's architecture, and the tests run under qemu's user
# mode emulation (ctest and test discovery go through CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${ORRO_TRIPLE}")
set(CMAKE_C_COMPILER ${ORRO_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ORRO_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ORRO_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# pkg-config reads the target's .pc files only (the host's would name host libraries).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${ORRO_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORRO_DEB_ARCH})
find_program(ORRO_QEMU_PROGRAM ${ORRO_QEMU})
if(ORRO_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORRO_QEMU_PROGRAM})
endif()
