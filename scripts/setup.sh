#!/usr/bin/env bash
# Installs the Debian packages that building and testing Vorlin needs, and any named on the
# command line (scripts/fuzz.sh adds clang's). Idempotent: does nothing when every package is
# already installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libepoxy-dev libgl-dev libegl-dev libgl1-mesa-dri
  libimgui-dev libbullet-dev libboost-dev libssl-dev
  nlohmann-json3-dev libstb-dev libpng-dev libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  liblua5.1-0-dev lua5.1 gettext
  fonts-dejavu-core fonts-noto-cjk xvfb xauth help2man
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
