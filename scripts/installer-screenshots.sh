#!/usr/bin/env bash
# installer-screenshots.sh [SETUP_EXE] [OUT_DIR]: runs the installer through
# its pages at 96 dpi in a prefix of its own (QV_SHOT_PREFIX, else
# build/installer-shot-prefix) and saves the welcome, licence, folder and
# finish pages as PNG files (default build/win32/screenshots/installer-*.png).
# Run it through scripts/with-display.sh when there is no display.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
setup=${1:-$(ls "$here"/../build/win32/bin/QuorvaneSetup-*.exe | head -n 1)}
out=${2:-$here/../build/win32/screenshots}
. "$here/wine-env.sh"
export WINEPREFIX=$(realpath -m "${QV_SHOT_PREFIX:-$here/../build/installer-shot-prefix}")
bash "$here/wine-prefix.sh" "$WINEPREFIX"
wine_set_dpi 96
mkdir -p "$out"
# Sage's settings file, so that the finish page comes without a message.
sage="$WINEPREFIX/drive_c/ProgramData/Sage/Accounts"
mkdir -p "$sage"
printf '[SFWADDINS]\r\n' > "$sage/SAGE.INI"
wine "$setup" &
pid=$!
window=""
for _ in $(seq 1 60); do
  sleep 0.5
  window=$(xdotool search --name 'Pelto Tools Menu Setup' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
done
[ -n "$window" ] || { echo "no installer window appeared"; wineserver -k; exit 1; }
shoot() {
  sleep 1.5
  import -window "$window" "$out/installer-$1.png"
  echo "screenshot: $out/installer-$1.png"
}
next() { xdotool key --window "$window" Return; }
shoot welcome; next
shoot licence; next          # I Agree
shoot folder; next           # Install
sleep 6                      # the files, then the finish page
shoot finish
wineserver -k || true
wait "$pid" 2>/dev/null || true
