#!/usr/bin/env bash
# The run command: builds the program and starts "Quorvane.exe -M" in a demo
# Wine prefix whose SAGE.INI lists a few sample Pelto tools. With no display
# it runs on Xvfb, saves build/screenshot.png and closes after a few seconds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh win32

export QUORVANE_WINEPREFIX="$root/build/demo-prefix"
export WINEPREFIX="$QUORVANE_WINEPREFIX"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  bash scripts/demo-prefix.sh build/win32/bin
  scripts/wine-run 'C:\Pelto\Quorvane\Quorvane.exe' -M
else
  QV_SHOT_PREFIX="$WINEPREFIX" scripts/with-display.sh bash scripts/screenshot.sh 96 "$root/build/screenshot.png"
fi
