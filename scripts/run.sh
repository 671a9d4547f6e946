#!/usr/bin/env bash
# Installs what is missing, builds, and starts the player from the project root, so that the relative asset
# paths resolve. When the configured music folder does not exist, it plays the bundled demo library instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

# orro-scan reads the configuration as the player does and fails (status 1) when the music folder cannot be
# listed. Then the demo library (made once, in Music-demo/) is played through a copy of the configuration
# whose music_dir points at it; the user's own files are left alone.
# Its temporary files go when the script ends, however it ends.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! build/orro-scan --summary >/dev/null 2>"$work/scan-errors"; then
  if grep -q "cannot read the music folder" "$work/scan-errors"; then
    [ -f Music-demo/.orro-demo ] || python3 scripts/make_demo_library.py Music-demo
    user_cfg="${XDG_CONFIG_HOME:-$HOME/.config}/orro.yaml"
    [ -e "$user_cfg" ] || user_cfg=build/orro.yaml
    demo_cfg="$work/config"
    mkdir "$demo_cfg"
    python3 - "$user_cfg" "$PWD/Music-demo" "$demo_cfg/orro.yaml" <<'PY'
import json, sys
src, music, dst = sys.argv[1:]
lines = [l for l in open(src, encoding="utf-8").read().splitlines() if not l.startswith("music_dir:")]
open(dst, "w", encoding="utf-8").write("\n".join(lines + ["music_dir: " + json.dumps(music)]) + "\n")
PY
    echo "run.sh: the configured music folder does not exist; playing the demo library in Music-demo/"
    XDG_CONFIG_HOME="$demo_cfg" build/orro
    exit
  fi
fi
build/orro
