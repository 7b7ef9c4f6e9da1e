#!/usr/bin/env bash
# screenshot.sh DPI OUT.png [BUILD_BIN]: shows the menu over the demo SAGE.INI
# in a prefix of its own (QV_SHOT_PREFIX, else build/shot-prefix) at DPI (96 = 100 %, 144 = 150 %) on the current
# display, saves a screenshot and closes it. Fails if no menu appeared.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dpi=$1 out=$2 bin=${3:-$here/../build/win32/bin}
. "$here/wine-env.sh"
export WINEPREFIX=$(realpath -m "${QV_SHOT_PREFIX:-$here/../build/shot-prefix}")
bash "$here/demo-prefix.sh" "$bin"
wine_set_dpi "$dpi"
wine 'C:\Pelto\Quorvane\Quorvane.exe' -M &
pid=$!
found=""
for _ in $(seq 1 60); do
  sleep 0.5
  if xwininfo -root -tree 2>/dev/null | grep -qi 'quorvane'; then found=1; break; fi
done
sleep 1.5
mkdir -p "$(dirname "$out")"
shot=""
for _ in 1 2 3; do
  if import -window root "$out" 2>/dev/null; then shot=1; break; fi
  sleep 1
done
wineserver -k || true
wait $pid 2>/dev/null || true
[ -n "$found" ] || { echo "no Quorvane window appeared"; exit 1; }
[ -n "$shot" ] || { echo "could not take the screenshot"; exit 1; }
echo "screenshot at $dpi dpi: $out"
