#!/usr/bin/env bash
# Configures and builds the trees under build/: native (logic and unit tests
# with sanitizers, fuzzers), win32 (the product and its Wine tests) and win64
# (the 64-bit variant, whose registry tests run too) and installer (the win32
# tree's QuorvaneSetup-<version>.exe and .msi), and update-e2e (two more
# versions, both installers each, for the update chain's and the Windows
# Installer package's tests). build.sh [native|win32|win64|installer|update-e2e]...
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
    update-e2e) ;;  # configured below, two trees
    *) echo "build.sh: unknown tree $tree" >&2; exit 2 ;;
  esac
  if [ "$tree" = update-e2e ]; then
    # The update chain's test: this version (N) and the next (N+1), both
    # carrying a throw-away release key (build/update-e2e/release-key.pem)
    # instead of the maker's, so the test can publish N+1 for N.
    e2e=build/update-e2e
    mkdir -p "$e2e"
    if [ ! -f "$e2e/release_key.h" ]; then
      python3 tools/publish/publish.py genkey "$e2e/release-key.pem"
      python3 tools/publish/publish.py export-key "$e2e/release-key.pem" --header "$e2e/release_key.h"
    fi
    read -r major minor revision <<<"$(sed -n 's/^#define QV_VERSION_\(MAJOR\|MINOR\|REVISION\) \([0-9]*\).*/\2/p' \
      src/resources/version.h | tr '\n' ' ')"
    for which in n n1; do
      version=$major.$minor.$revision
      [ "$which" = n ] || version=$major.$minor.$((revision + 1))
      cmake -S . -B "$e2e/$which" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF \
        "-DQV_VERSION_OVERRIDE=$version" "-DQV_RELEASE_KEY_HEADER=$root/$e2e/release_key.h" \
        "-DQV_SIGN_PKCS12=${QV_SIGN_PKCS12:-}" "-DQV_SIGN_PASSWORD_FILE=${QV_SIGN_PASSWORD_FILE:-}" \
        "-DQV_SIGN_CERT=${QV_SIGN_CERT:-}" "-DQV_SIGN_KEY=${QV_SIGN_KEY:-}" \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
      echo "== building version $version for the update chain's test"
      cmake --build "$e2e/$which" -j"$jobs" --target installer msi
    done
    continue
  fi
  if [ "$tree" = installer ]; then
    echo "== building the installer"
    cmake --build build/win32 -j"$jobs" --target installer msi
    ls build/win32/bin/QuorvaneSetup-*
    continue
  fi
  echo "== building $tree"
  cmake --build "build/$tree" -j"$jobs"
done
