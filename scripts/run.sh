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
drive="$WINEPREFIX/drive_c"

demo() {
  bash scripts/wine-prefix.sh "$WINEPREFIX"
  mkdir -p "$drive/Pelto/Quorvane" "$drive/ProgramData/Sage/Accounts"
  cp build/win32/bin/Quorvane.exe "$drive/Pelto/Quorvane/"
  cp build/win32/bin/*.rtf "$drive/Pelto/Quorvane/" 2>/dev/null || true
  for tool in StockImporter BatchInvoicer LedgerUnfolder BankFeedMatcher; do
    mkdir -p "$drive/Pelto/Tools/$tool"
    cp "build/win32/bin/fixtures/$tool.exe" "$drive/Pelto/Tools/$tool/"
  done
  # A fresh demo SAGE.INI each run, with Windows line breaks as Sage writes it.
  sed 's/$/\r/' demo/SAGE.INI > "$drive/ProgramData/Sage/Accounts/SAGE.INI"
  scripts/wine-run 'C:\Pelto\Quorvane\Quorvane.exe' -M
}

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  demo
else
  export -f demo
  export root drive
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash -c '
    demo &
    pid=$!
    sleep 6
    import -window root "$root/build/screenshot.png"
    echo "screenshot: $root/build/screenshot.png"
    wineserver -k
    wait $pid 2>/dev/null || true
  '
fi
