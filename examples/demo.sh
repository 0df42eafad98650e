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
echo "==> installing into $out/installed"
"$out/demo-installer" -s -d"$out/installed"
echo "==> installed files:"
(cd "$out/installed" && find . -type f | sort)
