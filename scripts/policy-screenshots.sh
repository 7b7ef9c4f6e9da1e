#!/usr/bin/env bash
# policy-screenshots.sh BUILD_BIN OUT_DIR: the real Quorvane.exe under a
# machine policy (tests/win/e2e/policy_e2e.cpp checks what is locked and
# saves the windows) at 96 and 144 dpi, in a prefix of its own
# (QV_POLICY_PREFIX, else build/policy-shot-prefix); the pictures become
# OUT_DIR/path-policy-<dpi>dpi.png and OUT_DIR/global-policy-<dpi>dpi.png.
# Needs an X display.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$(realpath -m "$1")
out=$(realpath -m "$2")
. "$here/wine-env.sh"
export WINEPREFIX=$(realpath -m "${QV_POLICY_PREFIX:-$here/../build/policy-shot-prefix}")
bash "$here/wine-prefix.sh" "$WINEPREFIX"
mkdir -p "$out"
status=0
for dpi in 96 144; do
  wine_set_dpi "$dpi"
  echo "== $dpi dpi"
  wine "$bin/policy_e2e.exe" "Z:$bin/Quorvane.exe" "Z:$bin/fixtures" "Z:$out" "$dpi" || status=1
  for what in path-policy global-policy; do
    if [ -f "$out/$what-${dpi}dpi.bmp" ]; then
      convert "$out/$what-${dpi}dpi.bmp" "$out/$what-${dpi}dpi.png" && rm -f "$out/$what-${dpi}dpi.bmp"
      echo "$out/$what-${dpi}dpi.png"
    fi
  done
done
wineserver -k || true
exit $status
