#!/usr/bin/env bash
# Packs examples/payload into an installer for Linux and installs it into a temporary folder.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
pack=$build/tools/tovu-pack
stub=$build/src/installer/ui/tovu-sfx
echo "==> packing $here/payload"
(cd "$here/payload" && "$pack" create -o "$out/demo-installer" --stub "$stub" --script "$here/script.txt" .)
"$pack" list "$out/demo-installer"
echo "==> running the installer in $out (no terminal input: the script's destination is taken)"
(cd "$out" && "$out/demo-installer" </dev/null)
echo "==> installed files in $out/tovu-demo:"
(cd "$out/tovu-demo" && find . -type f | sort)
echo "==> silently into $out/installed"
"$out/demo-installer" -s -d"$out/installed"
(cd "$out/installed" && find . -type f | sort)
