#!/usr/bin/env bash
# Configures and builds Vorlin into a build directory (default: build/).
# Usage: scripts/build.sh [--sanitize] [--dir DIR] [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
sanitize=OFF
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=ON; dir=build-sanitize ;;
    --dir) dir="$2"; shift ;;
    *) targets+=("$1") ;;
  esac
  shift
done

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIN_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir" -j "${VORLIN_JOBS:-$(nproc)}" ${targets:+--target "${targets[@]}"}
