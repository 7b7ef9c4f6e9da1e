#!/usr/bin/env bash
# delay-import-lib.sh NM DLLTOOL IMPORT_LIB DLL LIST OUT: makes OUT, a
# delay-load import library for DLL holding only the functions that LIST
# (cmake/late-imports.txt) names for it, and OUT.opts, the linker options
# that keep each function's loading thunk.
#
# The thunks must be kept by name: GNU ld drops the code of an import-library
# member that is reached only through its __imp_ pointer (which is how a
# dllimport declaration calls it), and the pointer then starts out as zero
# instead of pointing at the code that loads the DLL.
set -euo pipefail
nm=$1 dlltool=$2 implib=$3 dll=$4 list=$5 out=$6
base=${dll%.dll}
mapfile -t wanted < <(awk -v d="$base" '$1 == d {print $2}' "$list" | sort -u)
[ "${#wanted[@]}" -gt 0 ] || { echo "delay-import-lib.sh: $list names nothing of $dll" >&2; exit 1; }
# __imp__Name@n on 32-bit (stdcall decorations kept for the linker), __imp_Name on 64-bit.
mapfile -t exported < <("$nm" -g "$implib" 2>/dev/null | awk '$2 == "I" {print $3}' | sed -n 's/^__imp__\{0,1\}//p' | sort -u)
declare -A by_name
for symbol in "${exported[@]}"; do by_name[${symbol%@*}]=$symbol; done
underscore=""; case "${exported[0]}" in *@*) underscore=_ ;; esac
def="$out.def" opts="$out.opts"
{ echo "LIBRARY $dll"; echo "EXPORTS"; } >"$def"
: >"$opts"
for name in "${wanted[@]}"; do
  symbol=${by_name[$name]:-}
  [ -n "$symbol" ] || { echo "delay-import-lib.sh: $implib has no $name" >&2; exit 1; }
  echo "$symbol" >>"$def"
  echo "-Wl,-u,$underscore$symbol" >>"$opts"
done
# 32-bit names carry @n for the linker but the DLL exports them without it.
kill=(); [ -n "$underscore" ] && kill=(--kill-at)
"$dlltool" --input-def "$def" --dllname "$dll" --output-delaylib "$out" "${kill[@]}"
