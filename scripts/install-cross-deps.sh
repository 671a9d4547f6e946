#!/usr/bin/env bash
# Installs what cross-building Orro for an ARM Debian needs, and only what is missing: the architecture added
# to dpkg (multiarch), Debian's cross compiler, the target's development packages (the same list as
# scripts/install-deps.sh: build, then tests) and qemu's user mode emulation for running the tests.
# Usage: scripts/install-cross-deps.sh arm64|armhf   (as root, or with sudo available)
set -euo pipefail
ARCH=${1:?usage: $0 arm64|armhf}
case "$ARCH" in
  arm64) TRIPLE=aarch64-linux-gnu ;;
  armhf) TRIPLE=arm-linux-gnueabihf ;;
  *) echo "install-cross-deps: unknown architecture $ARCH (arm64 or armhf)" >&2; exit 1 ;;
esac
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

TARGET=(libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libfyaml-dev libfontconfig-dev
  libutf8proc-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libfribidi-dev libharfbuzz-dev libsystemd-dev
  libgtest-dev libgmock-dev libtag1-dev libmpg123-dev
  libflac-dev libvorbis-dev libopusfile-dev libavformat-dev libavcodec-dev libavutil-dev
  # SDL2_mixer's FluidSynth pulls in JACK, which apt does not resolve for a foreign architecture on its own.
  libjack-jackd2-0)
PACKAGES=("g++-$TRIPLE" qemu-user-static dpkg-dev cmake ninja-build pkg-config)
for p in "${TARGET[@]}"; do PACKAGES+=("$p:$ARCH"); done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-cross-deps: all packages for $ARCH present"
  exit 0
fi
if ! dpkg --print-foreign-architectures | grep -qx "$ARCH"; then
  $SUDO dpkg --add-architecture "$ARCH"
fi
echo "install-cross-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
