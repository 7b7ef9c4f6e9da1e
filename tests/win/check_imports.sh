#!/usr/bin/env bash
# check_imports.sh OBJDUMP EXE: fails when EXE imports a DLL that is not part
# of Windows itself (a MinGW runtime DLL, say), so one exe is all we ship; and
# when it loads at start a DLL that only some later step needs (those are
# delay-loaded, so that the start stays lean).
set -euo pipefail
objdump=$1 exe=$2
allowed='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comctl32|comdlg32|version|msvcrt|winhttp|xmllite|bcrypt|crypt32|uxtheme|winspool\.drv|api-ms-win-crt-[a-z0-9-]+)\.dll$'
later='^(winhttp|bcrypt|crypt32|xmllite|oleaut32|comdlg32|version|riched20|msftedit)\.dll$'
mapfile -t dlls < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ "${#dlls[@]}" -gt 0 ] || { echo "no import table found in $exe"; exit 1; }
bad=0
for dll in "${dlls[@]}"; do
  if [[ ! "$dll" =~ $allowed ]]; then echo "FAIL $dll is not a Windows DLL"; bad=1
  elif [[ "$dll" =~ $later ]]; then echo "FAIL $dll is loaded at start; it is needed only later (list the functions the program calls from it in cmake/late-imports.txt)"; bad=1
  else echo "ok   $dll"; fi
done
exit $bad
