#!/usr/bin/env bash
# sign.sh CONFIG FILE: gives FILE (an exe) an Authenticode signature with
# osslsigncode, in place. CONFIG is a file of shell assignments written by the
# build (installer/CMakeLists.txt) from its signing options:
#   QV_SIGN_PKCS12 + QV_SIGN_PASSWORD_FILE, or QV_SIGN_CERT + QV_SIGN_KEY
#   (+ QV_SIGN_PASSWORD_FILE when the key is encrypted); QV_SIGN_TIMESTAMP_URL
#   adds a timestamp from that server.
set -euo pipefail
config=$1 file=$2
# shellcheck disable=SC1090
. "$config"
args=(sign -h sha256 -n "Pelto Tools Menu" -i "https://www.pelto.co.uk/")
if [ -n "${QV_SIGN_PKCS12:-}" ]; then
  args+=(-pkcs12 "$QV_SIGN_PKCS12")
else
  args+=(-certs "$QV_SIGN_CERT" -key "$QV_SIGN_KEY")
fi
[ -z "${QV_SIGN_PASSWORD_FILE:-}" ] || args+=(-readpass "$QV_SIGN_PASSWORD_FILE")
[ -z "${QV_SIGN_TIMESTAMP_URL:-}" ] || args+=(-ts "$QV_SIGN_TIMESTAMP_URL")
signed=$(mktemp "$file.XXXXXX")
trap 'rm -f "$signed"' EXIT
rm -f "$signed"
osslsigncode "${args[@]}" -in "$file" -out "$signed" >/dev/null
mv -f "$signed" "$file"
trap - EXIT
