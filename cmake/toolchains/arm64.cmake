# Cross-building for 64-bit ARM Debian (the Raspberry Pi's 64-bit system): Debian's aarch64 cross compiler and
# the arm64 development packages installed through multiarch (scripts/install-cross-deps.sh arm64).
set(ORRO_DEB_ARCH arm64)
set(ORRO_TRIPLE aarch64-linux-gnu)
set(ORRO_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
