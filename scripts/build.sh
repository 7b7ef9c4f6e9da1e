#!/usr/bin/env bash
# Configures and builds the trees under build/: native (logic and unit tests
# with sanitizers, fuzzers), win32 (the product and its Wine tests) and win64
# (the 64-bit variant, whose registry tests run too) and installer (the win32
# tree's QuorvaneSetup-<version>.exe). build.sh [native|win32|win64|installer]...
#
# Signing: with QV_SIGN_PKCS12 and QV_SIGN_PASSWORD_FILE, or QV_SIGN_CERT and
# QV_SIGN_KEY (optionally QV_SIGN_PASSWORD_FILE), in the environment, the
# win32 tree signs Quorvane.exe, the uninstaller and the installer;
# QV_SIGN_TIMESTAMP_URL adds a timestamp. Without them nothing is signed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)
trees=("$@")
[ "${#trees[@]}" -gt 0 ] || trees=(native win32 win64)
for tree in "${trees[@]}"; do
  case "$tree" in
    native) cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug \
              -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null ;;
    win32|installer)
            cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
              "-DQV_SIGN_PKCS12=${QV_SIGN_PKCS12:-}" "-DQV_SIGN_PASSWORD_FILE=${QV_SIGN_PASSWORD_FILE:-}" \
              "-DQV_SIGN_CERT=${QV_SIGN_CERT:-}" "-DQV_SIGN_KEY=${QV_SIGN_KEY:-}" \
              "-DQV_SIGN_TIMESTAMP_URL=${QV_SIGN_TIMESTAMP_URL:-}" \
              -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null ;;
    win64)  cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
              "-DQV_WIN_TEST_FILTER=RegistryWin*:SdoEngineWin*" \
              -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null ;;
    *) echo "build.sh: unknown tree $tree" >&2; exit 2 ;;
  esac
  if [ "$tree" = installer ]; then
    echo "== building the installer"
    cmake --build build/win32 -j"$jobs" --target installer
    ls build/win32/bin/QuorvaneSetup-*.exe
    continue
  fi
  echo "== building $tree"
  cmake --build "build/$tree" -j"$jobs"
done
