#!/usr/bin/env bash
# Runs the online suite (tests/nakama) against a real Nakama server on this machine: starts one
# with the shared script beside the repository (../shared/nakama/start.sh, or
# $VORLIN_SHARED_DIR/nakama), runs the suite, and stops the server whatever the outcome. The
# first start on a machine builds the server (a few minutes); later starts take seconds.
# Usage: scripts/nakama_tests.sh   (after scripts/test.sh, which builds the suite)
set -euo pipefail
cd "$(dirname "$0")/.."
shared=${VORLIN_SHARED_DIR:-../shared}
if [ ! -f "$shared/nakama/start.sh" ]; then
  echo "nakama_tests: $shared/nakama/start.sh not found (set VORLIN_SHARED_DIR)" >&2
  exit 1
fi
export NAKAMA_PORT=${NAKAMA_PORT:-7350}
trap 'bash "$shared/nakama/stop.sh"' EXIT
eval "$(bash "$shared/nakama/start.sh")"

[ -x build/tests/vorlin_nakama_tests ] || ./scripts/build.sh vorlin_nakama_tests
export VORLIN_DATA_DIR="$(mktemp -d)"
trap 'bash "$shared/nakama/stop.sh"; rm -rf "$VORLIN_DATA_DIR"' EXIT
ctest --test-dir build --output-on-failure --timeout 300 -L nakama
