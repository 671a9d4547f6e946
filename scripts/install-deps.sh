#!/usr/bin/env bash
# Installs every Debian package Orro needs to build, run and test, and only what is missing.
# Usage: scripts/install-deps.sh   (as root, or with sudo available)
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libfyaml-dev libfontconfig-dev libutf8proc-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libmpg123-dev
  libfribidi-dev libharfbuzz-dev libsystemd-dev
  libflac-dev libvorbis-dev libopusfile-dev libavformat-dev libavcodec-dev libavutil-dev
  # run: fonts (Inter for the player's own font files, Liberation for the "Arial" family; Noto for the scripts
  # and emoji that Inter lacks, found through fontconfig)
  fonts-inter fonts-liberation fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # tests, benchmarks and the demo library
  libgtest-dev libgmock-dev libbenchmark-dev libtag1-dev
  # encoders of the FLAC, Ogg and MP4 fixtures, and FFmpeg's decoding as a second opinion on their lengths
  flac vorbis-tools opus-tools ffmpeg
  # the frames benchmark counts instructions with callgrind (its header and the tool)
  valgrind
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick lame python3
  clang libclang-rt-14-dev
  desktop-file-utils appstream
  # the manual pages' check (man --warnings, lexgrog) and the package's (lintian)
  man-db lintian
  # the MPRIS tests: a private session bus (dbus-daemon, dbus-run-session) and a client (playerctl)
  dbus playerctl
  # the slow folder (FUSE) of the start-up progress test and the scan latency benchmark
  fuse3 libfuse3-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
