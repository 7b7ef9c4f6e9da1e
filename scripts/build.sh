#!/usr/bin/env bash
# Configures and builds the trees under build/: native (logic and unit tests
# with sanitizers, fuzzers), win32 (the product and its Wine tests) and win64
# (the 64-bit variant, whose registry tests run too). build.sh [native|win32|win64]...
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
    win32)  cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
              -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null ;;
    win64)  cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
              "-DQV_WIN_TEST_FILTER=RegistryWin*:SdoEngineWin*" \
              -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null ;;
    *) echo "build.sh: unknown tree $tree" >&2; exit 2 ;;
  esac
  echo "== building $tree"
  cmake --build "build/$tree" -j"$jobs"
done
