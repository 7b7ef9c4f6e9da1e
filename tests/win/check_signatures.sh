#!/usr/bin/env bash
# check_signatures.sh SIGNING_CONF EXE SETUP INSTALLED_FOLDER: every file that
# ships carries a valid Authenticode signature by the build's certificate:
# the program, the installer, and the program and uninstaller that the
# installer put on the disk (left in INSTALLED_FOLDER by installer_e2e).
set -uo pipefail
config=$1 exe=$2 setup=$3 installed=$4
# shellcheck disable=SC1090
. "$config"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The certificates to trust: the signing certificate (a throw-away one in the
# tests is its own root) and the system's roots for a purchased one.
if [ -n "${QV_SIGN_PKCS12:-}" ]; then
  openssl pkcs12 -in "$QV_SIGN_PKCS12" -passin "file:$QV_SIGN_PASSWORD_FILE" -nokeys -out "$work/certs.pem" 2>/dev/null
else
  openssl x509 -in "$QV_SIGN_CERT" -out "$work/certs.pem" 2>/dev/null ||
    openssl x509 -inform DER -in "$QV_SIGN_CERT" -out "$work/certs.pem"
fi
[ -f /etc/ssl/certs/ca-certificates.crt ] && cat /etc/ssl/certs/ca-certificates.crt >> "$work/certs.pem"
subject=$(openssl x509 -in "$work/certs.pem" -noout -subject -nameopt compat | sed 's/^subject=//')

status=0
for file in "$exe" "$setup" "$installed/installed-Quorvane.exe" "$installed/installed-Uninstall.exe"; do
  name=$(basename "$file")
  if [ ! -f "$file" ]; then
    echo "FAIL $name: missing"; status=1; continue
  fi
  out=$(osslsigncode verify -CAfile "$work/certs.pem" -in "$file" 2>&1)
  if grep -q "^Succeeded" <<<"$out" && grep -qF "Subject: $subject" <<<"$out"; then
    echo "ok   $name is signed by $subject"
  else
    echo "FAIL $name carries no valid signature by $subject"; echo "$out" | tail -5; status=1
  fi
done
cmp -s "$exe" "$installed/installed-Quorvane.exe" && echo "ok   the installed program is the signed build" ||
  { echo "FAIL the installed program differs from the signed build"; status=1; }
exit $status
