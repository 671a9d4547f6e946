# Cross-building for 32-bit ARM Debian (armhf: the Raspberry Pi's 32-bit system on a Pi 2 or later): Debian's
# arm-linux-gnueabihf cross compiler and the armhf development packages (scripts/install-cross-deps.sh armhf).
set(ORRO_DEB_ARCH armhf)
set(ORRO_TRIPLE arm-linux-gnueabihf)
set(ORRO_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
