#!/usr/bin/env bash
# wine-tests.sh [CTEST-ARGS...]: runs the Windows trees' tests under Wine, on
# $DISPLAY or a private Xvfb screen, in the prefix build/wineprefix (made when
# missing). With arguments, they go to ctest for build/win32 alone, e.g.
#   scripts/wine-tests.sh -R win_tests     (GTEST_FILTER=Suite.* narrows it)
# Without, it runs every win32 test and the 64-bit tree's registry tests.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
export QUORVANE_WINEPREFIX="$root/build/wineprefix"
exec scripts/with-display.sh bash -c '
  set -u
  . scripts/wine-env.sh
  bash scripts/wine-prefix.sh "$QUORVANE_WINEPREFIX" || exit 1
  export WINEPREFIX="$QUORVANE_WINEPREFIX"
  wineserver -p
  # Start Wine'"'"'s own services now, away from ctest: services started by a
  # test would inherit its output pipes and keep ctest waiting for them.
  wine cmd /c exit </dev/null >/dev/null 2>&1
  if [ $# -gt 0 ]; then
    ctest --test-dir build/win32 --output-on-failure "$@"
    rc=$?
  else
    ctest --test-dir build/win32 --output-on-failure 2>&1 | tee build/win32-tests.log
    rc=${PIPESTATUS[0]}
    echo "== the 64-bit build'"'"'s registry tests under Wine"
    ctest --test-dir build/win64 -R "^win_tests$" --output-on-failure 2>&1 | tee build/win64-tests.log
    [ "${PIPESTATUS[0]}" = 0 ] || rc=1
  fi
  wineserver -k
  exit $rc
' wine-tests "$@"
