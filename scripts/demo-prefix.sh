#!/usr/bin/env bash
# demo-prefix.sh BUILD_BIN: installs the built program and the sample tools
# into $WINEPREFIX (made if needed) with a fresh demo SAGE.INI.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$1
drive="$WINEPREFIX/drive_c"
bash "$here/wine-prefix.sh" "$WINEPREFIX"
mkdir -p "$drive/Pelto/Quorvane" "$drive/ProgramData/Sage/Accounts"
cp "$bin/Quorvane.exe" "$drive/Pelto/Quorvane/"
for doc in "$bin"/*.rtf; do [ -e "$doc" ] && cp "$doc" "$drive/Pelto/Quorvane/"; done
for tool in StockImporter BatchInvoicer LedgerUnfolder BankFeedMatcher; do
  mkdir -p "$drive/Pelto/Tools/$tool"
  cp "$bin/fixtures/$tool.exe" "$drive/Pelto/Tools/$tool/"
done
# The demo opens on the menu: the agreement counts as accepted already.
if [ -e "$drive/Pelto/Quorvane/Eula.rtf" ]; then
  wine "$bin/fixtures/accept_eula.exe" 'C:\Pelto\Quorvane\Eula.rtf' >/dev/null 2>&1
fi
# With Windows line breaks, as Sage writes it.
sed 's/$/\r/' "$here/../demo/SAGE.INI" > "$drive/ProgramData/Sage/Accounts/SAGE.INI"
