#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player from the project root, so that the relative asset
# paths resolve. When the configured music folder does not exist, it plays the bundled demo library instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/orro
