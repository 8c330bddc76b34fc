#!/usr/bin/env bash
# Configures and builds Vorlin into a build directory (default: build/).
# Usage: scripts/build.sh [--sanitize] [--dir DIR] [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
sanitize=OFF
bench=ON
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    # Benchmarks measure nothing under the sanitizers, so their build leaves them out.
    --sanitize) sanitize=ON; bench=OFF; dir=build-sanitize ;;
    --dir) dir="$2"; shift ;;
    *) targets+=("$1") ;;
  esac
  shift
done

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIN_SANITIZE="$sanitize" \
  -DVORLIN_BUILD_BENCH="$bench" >/dev/null
cmake --build "$dir" -j "${VORLIN_JOBS:-$(nproc)}" ${targets:+--target "${targets[@]}"}
