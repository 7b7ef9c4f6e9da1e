#!/usr/bin/env bash
# dialog-screenshots.sh [BUILD_BIN] [OUT_DIR]: pictures of the About dialog
# (also over a fake Sage), Global Options, the document viewer, the company
# data path dialog, the please-wait notice and the RSS window at 96 and 144
# dpi, each window on
# its own, as PNG files in OUT_DIR, and again in high contrast (*-contrast.png). Needs an X display (run it under
# xvfb-run with a screen of at least 1920x1200 for the 144 dpi viewer).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$(realpath -m "${1:-$here/../build/win32/bin}")
out=$(realpath -m "${2:-$bin/../screenshots}")
. "$here/wine-env.sh"
export WINEPREFIX=$(realpath -m "${QUORVANE_SHOT_PREFIX:-$here/../build/dialog-shot-prefix}")
bash "$here/wine-prefix.sh" "$WINEPREFIX"
folder="$WINEPREFIX/drive_c/Pelto/Quorvane"
mkdir -p "$folder" "$out"
cp "$bin/fixtures/dialog_shot.exe" "$folder/"
cp "$bin/Help.rtf" "$bin/Eula.rtf" "$bin/fixtures/QvAutomationFixture.dll" "$folder/"
status=0
for dpi in 96 144; do
  wine_set_dpi "$dpi"
  # High contrast last: its colours are set for the session. Windows turns
  # visual styles off in high contrast, so the prefix's theme is off for it.
  theme='HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager'
  for mode in normal contrast; do
    wine reg add "$theme" /v ThemeActive /t REG_SZ /d "$([ $mode = contrast ] && echo 0 || echo 1)" /f >/dev/null 2>&1
    for what in about about-update about-sage global help eula path pleasewait rss-error; do
      name="$what-${dpi}dpi"
      [ "$mode" = contrast ] && name="$name-contrast"
      bmp="C:\\Pelto\\Quorvane\\$name.bmp"
      if wine 'C:\Pelto\Quorvane\dialog_shot.exe' "$what" "$bmp" "$mode" && [ -f "$folder/$name.bmp" ]; then
        convert "$folder/$name.bmp" "$out/$name.png"
        rm -f "$folder/$name.bmp"
        echo "$out/$name.png"
      else
        echo "no picture of $what at $dpi dpi ($mode)" >&2
        status=1
      fi
    done
    wineserver -k || true
  done
done
wineserver -k || true
exit $status
