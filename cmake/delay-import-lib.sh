#!/usr/bin/env bash
# delay-import-lib.sh NM DLLTOOL IMPORT_LIB DLL OUT: makes a delay-load import
# library for DLL from the functions the toolchain's IMPORT_LIB names, so the
# program loads DLL only when it first calls one of them.
set -euo pipefail
nm=$1 dlltool=$2 implib=$3 dll=$4 out=$5
def="$out.def"
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  # __imp__Name@n on 32-bit (stdcall decorations kept for the linker), __imp_Name on 64-bit.
  "$nm" -g "$implib" 2>/dev/null | awk '$2 == "I" {print $3}' | sed -n 's/^__imp__\{0,1\}//p' | sort -u
} >"$def"
# 32-bit names carry @n for the linker but the DLL exports them without it.
kill=(); case "$("$nm" -g "$implib" 2>/dev/null | awk '$2 == "I" {print $3; exit}')" in *@*) kill=(--kill-at) ;; esac
"$dlltool" --input-def "$def" --dllname "$dll" --output-delaylib "$out" "${kill[@]}"
