#!/usr/bin/env bash
# CI's check of the Debian package, as root: builds it, runs lintian on it (failing on its
# errors), installs it with apt-get, validates the installed desktop entry and AppStream
# metadata, runs the installed program, and removes the package again. A copy installed
# under another prefix must find its resources from its own location too.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh lintian desktop-file-utils appstream

dir=build
./scripts/package.sh --dir "$dir"
debs=("$dir"/vorlin_*_amd64.deb)
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"

work="$(mktemp -d)"
cleanup() {
  if dpkg-query -W -f='${Status}' vorlin 2>/dev/null | grep -q "install ok installed"; then
    apt-get purge -y -qq vorlin >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export VORLIN_DATA_DIR="$work/data"
unset VORLIN_RESOURCES

# One headless round, which must load every picture without a complaint on standard error.
play_round() {
  "$1" --headless --autoplay --rounds 1 --seed x >"$work/out" 2>"$work/err" || {
    cat "$work/out" "$work/err" >&2
    echo "package-check: $1 failed its round" >&2
    exit 1
  }
  if [ -s "$work/err" ]; then
    cat "$work/err" >&2
    echo "package-check: $1 complained during its round" >&2
    exit 1
  fi
  tail -n 1 "$work/out"
}

echo "== lintian $deb"
lintian --fail-on error --info "$deb"

echo "== apt-get install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
shown="$(/usr/games/vorlin --version)"
if [ "$shown" != "Vorlin $version" ]; then
  echo "package-check: the installed program says \"$shown\", the package is $version" >&2
  exit 1
fi
echo "$shown"
play_round /usr/games/vorlin
desktop-file-validate /usr/share/applications/vorlin.desktop
appstreamcli validate --no-net /usr/share/metainfo/*.metainfo.xml
man -w vorlin >/dev/null

echo "== apt-get remove vorlin"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vorlin >/dev/null
if [ -e /usr/games/vorlin ] || [ -e /usr/share/games/vorlin ]; then
  echo "package-check: removing the package left files behind" >&2
  exit 1
fi

echo "== an install moved elsewhere"
cmake --install "$dir" --prefix "$work/moved" >/dev/null
play_round "$work/moved/games/vorlin"
echo "package-check: all good"
