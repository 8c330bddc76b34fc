#!/usr/bin/env bash
# Runs the online suite (tests/nakama) against a real Nakama server on this machine, twice: once
# with the game's server module (server/*.lua) loaded, and once more on a stock server without
# it, where games meet in relayed matches. Starts each server with the shared script beside the
# repository (../shared/nakama/start.sh, or $VORLIN_SHARED_DIR/nakama) and stops it whatever the
# outcome. The first start on a machine builds the server (a few minutes); later starts take
# seconds.
# Usage: scripts/nakama_tests.sh   (after scripts/test.sh, which builds the suite)
set -euo pipefail
cd "$(dirname "$0")/.."
shared=${VORLIN_SHARED_DIR:-../shared}
if [ ! -f "$shared/nakama/start.sh" ]; then
  echo "nakama_tests: $shared/nakama/start.sh not found (set VORLIN_SHARED_DIR)" >&2
  exit 1
fi
export NAKAMA_PORT=${NAKAMA_PORT:-7350}
[ -x build/tests/vorlin_nakama_tests ] || ./scripts/build.sh vorlin_nakama_tests
export VORLIN_DATA_DIR="$(mktemp -d)"
trap 'bash "$shared/nakama/stop.sh"; rm -rf "$VORLIN_DATA_DIR"' EXIT

# $1: the modules folder, or empty for a stock server.
run_suite() {
  if [ -n "$1" ]; then echo "nakama_tests: with the module in $1"; else echo "nakama_tests: on a stock server"; fi
  eval "$(NAKAMA_MODULES="$1" bash "$shared/nakama/start.sh")"
  ctest --test-dir build --output-on-failure --timeout 300 -L nakama
  bash "$shared/nakama/stop.sh"
}
run_suite "$PWD/server"
run_suite ""
