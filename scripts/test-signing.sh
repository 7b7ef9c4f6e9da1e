#!/usr/bin/env bash
# test-signing.sh DIR: a throw-away code-signing certificate for the tests,
# made once in DIR: cert.pem + key.pem, and the same as cert.p12 with its
# password in password.txt. Prints the variables scripts/build.sh reads.
set -euo pipefail
dir=$1
mkdir -p "$dir"
if [ ! -f "$dir/cert.p12" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Quorvane test signing (throw-away)" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
  head -c 18 /dev/urandom | base64 > "$dir/password.txt"
  openssl pkcs12 -export -in "$dir/cert.pem" -inkey "$dir/key.pem" -passout "file:$dir/password.txt" \
    -out "$dir/cert.p12"
  chmod 600 "$dir/key.pem" "$dir/password.txt" "$dir/cert.p12"
fi
echo "QV_SIGN_PKCS12=$dir/cert.p12 QV_SIGN_PASSWORD_FILE=$dir/password.txt"
