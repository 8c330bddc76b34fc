#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
# Visual tests run the real renderer through SDL's offscreen driver (Mesa, no X server),
# or under Xvfb when a test needs real window-system input.
# Usage: scripts/test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

dir=build
build_args=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  build_args+=(--sanitize)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
./scripts/build.sh "${build_args[@]}"

export VORLIN_DATA_DIR="$(mktemp -d)"
trap 'rm -rf "$VORLIN_DATA_DIR"' EXIT

run_ctest() {
  ctest --test-dir "$dir" --output-on-failure -j "${VORLIN_JOBS:-$(nproc)}" --timeout 300 "$@"
}

run_ctest -LE visual
if command -v xvfb-run >/dev/null 2>&1; then
  # The window system's own libraries (D-Bus, PulseAudio, Mesa) keep allocations until exit that
  # the leak checker cannot attribute; leaks in our code are caught by the headless run above.
  if [ "$dir" = build-sanitize ]; then
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  fi
  # The visual tests mostly wait on the window system and the clock, so several run side by side
  # even on two cores. Those that time the window's rest or read what its own window kept (another
  # window over it would take that away: no compositor) run alone after them.
  alone="WindowRestTest|RenderKeptTest"
  xvfb-run -a -s "-screen 0 1280x1280x24" \
    ctest --test-dir "$dir" --output-on-failure --timeout 300 -L visual -E "$alone" \
    -j "${VORLIN_VISUAL_JOBS:-4}"
  xvfb-run -a -s "-screen 0 1280x1280x24" \
    ctest --test-dir "$dir" --output-on-failure --timeout 300 -L visual -R "$alone"
else
  echo "xvfb-run not found: visual tests skipped" >&2
fi
