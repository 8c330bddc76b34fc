#!/usr/bin/env bash
# Builds the Debian package: build/vorlin_VERSION_amd64.deb, and beside it the screenshot
# that the package's AppStream metadata shows (to be published with the release).
# Usage: scripts/package.sh [--dir DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

dir=build
if [ "${1:-}" = "--dir" ]; then
  dir="$2"
fi

./scripts/build.sh --dir "$dir" vorlin vorlin_resources vorlin_install_files vorlin_screenshot
rm -f "$dir"/vorlin_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
cp "$dir"/packaging/vorlin_*_screenshot.png "$dir"/
ls "$dir"/vorlin_*.deb "$dir"/vorlin_*_screenshot.png
