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

demo() {
  bash scripts/demo-prefix.sh build/win32/bin
  scripts/wine-run 'C:\Pelto\Quorvane\Quorvane.exe' -M
}

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  demo
else
  export -f demo
  export root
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
