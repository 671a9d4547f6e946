#!/usr/bin/env bash
# Validates the AppStream metainfo file given (as the install writes it) with appstreamcli, pedantic and offline.
# Exit 77 (ctest: skipped) when appstreamcli is missing, unless ORRO_REQUIRE_LIVE=1 asks for every test to run.
set -euo pipefail
if ! command -v appstreamcli >/dev/null 2>&1; then
  echo "metainfo: appstreamcli is not installed (Debian package appstream; scripts/install-deps.sh)"
  if [ "${ORRO_REQUIRE_LIVE:-0}" = 1 ]; then exit 1; fi
  exit 77
fi
appstreamcli validate --no-net --pedantic "$1"
