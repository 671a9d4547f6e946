#!/usr/bin/env bash
# Builds the Debian package in build-package/ (or $ORRO_PACKAGE_DIR): a Release build of the programs alone for
# the prefix /usr, packed by `cpack -G DEB` into build-package/orro_<version>_<arch>.deb, then checked with
# lintian (its errors fail the script). Extra arguments go to the CMake configure.
# Needs dpkg-dev (dpkg-shlibdeps computes the library dependencies) and, for the check, lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
DIR=${ORRO_PACKAGE_DIR:-build-package}
GEN=()
if command -v ninja >/dev/null 2>&1; then GEN=(-G Ninja); fi
cmake -S . -B "$DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  -DORRO_BUILD_BENCH=OFF "$@"
cmake --build "$DIR" -j "$(nproc)"
rm -f "$DIR"/orro_*.deb
(cd "$DIR" && cpack -G DEB)
deb=$(ls "$DIR"/orro_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error --info "$deb"
  echo "package: lintian reports no errors"
else
  echo "package: lintian is not installed; not checked"
fi
