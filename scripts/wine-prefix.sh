#!/usr/bin/env bash
# Makes a headless Wine prefix once: wine-prefix.sh DIR.
# Later runs only check that it is there. Every step is safe to repeat, so a
# change below only needs a new marker name to reach prefixes made before it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh"
export WINEPREFIX=$(realpath -m "$1")
# A server kept alive from an earlier run may be tied to a display that is
# gone; every window would then fail to open.
wineserver -k 2>/dev/null || true
marker="$WINEPREFIX/.quorvane-prefix-3"
if [ -f "$marker" ]; then exit 0; fi
mkdir -p "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || true
# Without a window manager (Xvfb) Wine waits ~2 s at every window close
# unless it manages the windows itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d Y /f >/dev/null 2>&1
# Test and demo prefixes never reach beyond this machine: no start-up
# version check, and the update servers on loopback.
settings='HKCU\Software\VB and VBA Program Settings\Pelto'
wine reg add "$settings\GlobalSettings" /v NoInternet /t REG_SZ /d Y /f >/dev/null 2>&1
wine reg add "$settings\Quorvane" /v RssHost /t REG_SZ /d 127.0.0.1 /f >/dev/null 2>&1
wine reg add "$settings\Quorvane" /v UpdateHost /t REG_SZ /d 127.0.0.1 /f >/dev/null 2>&1
# A crashing program ends at once with its exception code. Wine would start
# its debugger instead, which on a screen nobody watches can hold the test
# run until ctest's timeout. An empty debugger command with Auto=1 makes
# Wine start none, for 32- and 64-bit programs alike.
aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
for view in /reg:32 /reg:64; do
  wine reg add "$aedebug" /v Debugger /t REG_SZ /d '' /f $view >/dev/null 2>&1
  wine reg add "$aedebug" /v Auto /t REG_SZ /d 1 /f $view >/dev/null 2>&1
done
wineserver -w
touch "$marker"
