#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for SECONDS (default 20),
# starting from its seed corpus in tests/fuzz/corpus/. Fails when any target finds a crash, a
# leak, a hang or a broken property; the input that did it is kept in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
[ $# -gt 0 ] && shift
dir=build-fuzz
./scripts/setup.sh clang libclang-rt-14-dev

# Light optimisation and line tables only: the build is most of a short run's time, and a
# finding's stack needs no more.
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DVORLIN_FUZZ=ON \
  -DVORLIN_BUILD_TESTS=OFF -DVORLIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target vorlin_fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

failed=()
for name in "${targets[@]}"; do
  binary="$dir/tests/fuzz/$name"
  seeds="tests/fuzz/corpus/${name%_fuzz}"
  corpus="$dir/corpus/$name"        # what this machine's runs have grown, kept between runs
  findings="$dir/findings/$name"
  log="$dir/findings/$name.log"
  mkdir -p "$corpus" "$findings"
  # New inputs go into the first folder; the seeds are only read.
  if "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "$seeds" >"$log" 2>&1; then
    status=ok
  else
    status=FOUND
    failed+=("$name")
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  echo "$name: ${runs:-?} executions in ${seconds} s: $status"
  if [ "$status" = FOUND ]; then
    grep -E "ERROR|fuzz property broken|SUMMARY|Test unit written" "$log" | head -20 >&2 || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found problems in: ${failed[*]} (logs and inputs in $dir/findings/)" >&2
  exit 1
fi
