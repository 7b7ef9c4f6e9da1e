#!/usr/bin/env bash
# The test command: installs what is missing, builds every tree and runs every
# test, native and under Wine. Exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh || exit 1
# Every run signs what ships, with a throw-away certificate unless a real one
# is given, so the signing path and the signature checks always run.
if [ -z "${QV_SIGN_PKCS12:-}${QV_SIGN_CERT:-}" ]; then
  eval export "$(bash scripts/test-signing.sh "$root/build/test-signing")"
fi
bash scripts/build.sh native update-e2e win32 win64 installer || { echo "build failed"; exit 1; }

status=0
echo "== include rule (scripts/check-includes.py)"
python3 scripts/check-includes.py || status=1

echo "== native tests (AddressSanitizer, UBSan, fuzzers)"
ctest --test-dir build/native --output-on-failure 2>&1 | tee build/native-tests.log
[ "${PIPESTATUS[0]}" = 0 ] || status=1

echo "== Windows tests under Wine"
bash scripts/wine-tests.sh
[ $? = 0 ] || status=1

# One closing line for every run.
total() { sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -n 1; }
read -r nf nt < <(total build/native-tests.log || echo "0 0"); nf=${nf:-0}; nt=${nt:-0}
read -r wf wt < <(total build/win32-tests.log || echo "0 0"); wf=${wf:-0}; wt=${wt:-0}
read -r xf xt < <(total build/win64-tests.log || echo "0 0"); xf=${xf:-0}; xt=${xt:-0}
failed=$((nf + wf + xf)); passed=$((nt + wt + xt - failed))
[ "$nt" -gt 0 ] && [ "$wt" -gt 0 ] || status=1
echo "$passed passed, $failed failed"
exit $status
