#!/usr/bin/env bash
# Builds the Debian package, build-package/vorlin_VERSION_amd64.deb, and its debug symbols,
# vorlin-dbgsym_VERSION_amd64.ddeb, in a build folder of its own: only what the package holds
# (no tests, no benchmarks), with Debian's hardening flags, on every core.
# Usage: scripts/package.sh [--dir DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh dpkg-dev

dir=build-package
if [ "${1:-}" = "--dir" ]; then
  dir="$2"
fi

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIN_PACKAGE_BUILD=ON \
  -DVORLIN_BUILD_TESTS=OFF -DVORLIN_BUILD_BENCH=OFF -DVORLIN_SANITIZE=OFF -DVORLIN_FUZZ=OFF >/dev/null
cmake --build "$dir" -j "${VORLIN_JOBS:-$(nproc)}"
rm -f "$dir"/vorlin_*.deb "$dir"/vorlin-dbgsym_*.ddeb
(cd "$dir" && cpack -G DEB >/dev/null)

# CPack's debug symbols package lists its file under the build folder's path and has no
# documentation folder; it is rebuilt as Debian builds its own: the sections compressed, the
# sums relative to the root, and the documentation folder a link to the game's, whose
# copyright covers it.
finish_debug_package() {
  local ddeb="$1" tree
  tree="$(mktemp -d)"
  dpkg-deb -R "$ddeb" "$tree"
  find "$tree/usr/lib/debug" -type f -name '*.debug' | while read -r file; do
    objcopy --compress-debug-sections "$file"
    chmod 0644 "$file"
  done
  mkdir -p "$tree/usr/share/doc"
  ln -s vorlin "$tree/usr/share/doc/vorlin-dbgsym"
  (cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$tree/DEBIAN/md5sums"
  sed -i "s/^Installed-Size: .*/Installed-Size: $(du -sk --exclude=DEBIAN "$tree" | cut -f1)/" \
    "$tree/DEBIAN/control"
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$ddeb" >/dev/null
  rm -rf "$tree"
}
finish_debug_package "$(ls "$dir"/vorlin-dbgsym_*.ddeb)"
ls "$dir"/vorlin_*.deb "$dir"/vorlin-dbgsym_*.ddeb
