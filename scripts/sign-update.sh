#!/bin/sh
# Signs an update package for the station's updater and prints the text for
# the manifest's "signature" field: Base64 of the Ed25519 signature of
#   corvella-update-v1 / version: <version> / target: <target> / sha256: <hex>
# (one line each, each ending in a newline).
#
#   scripts/sign-update.sh <ed25519-private-key.pem> <version> <target> <package>
set -eu
if [ "$#" -ne 4 ]; then
  echo "usage: $0 <ed25519-private-key.pem> <version> <target> <package>" >&2
  exit 2
fi
key=$1 version=$2 target=$3 package=$4
digest=$(sha256sum "$package" | cut -d' ' -f1)
statement=$(mktemp)
trap 'rm -f "$statement"' EXIT
printf 'corvella-update-v1\nversion: %s\ntarget: %s\nsha256: %s\n' "$version" "$target" "$digest" >"$statement"
openssl pkeyutl -sign -inkey "$key" -rawin -in "$statement" | base64 -w0
echo
