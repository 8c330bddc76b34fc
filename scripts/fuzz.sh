#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for SECONDS (default 20),
# starting from its corpus in tests/fuzz/corpus/ with the dictionary for its kind of input from
# tests/fuzz/dict/. Fails when any target finds a crash, a leak, a hang or a broken property; the
# input that did it is kept in build-fuzz/findings/.
# With --keep, what a run found is merged back into tests/fuzz/corpus/, minimised (only inputs
# that add coverage stay), so that the next run, CI's included, starts where this one ended.
# With --jobs N, up to N targets run at a time (one each by default); each line of the summary
# gives a target's executions, executions a second and the coverage it reached (edges and
# features, as libFuzzer counts them).
# Usage: scripts/fuzz.sh [--keep] [--jobs N] [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

keep=no
jobs=1
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=yes ;;
    --jobs) jobs="$2"; shift ;;
    *) break ;;
  esac
  shift
done
seconds="${1:-20}"
[ $# -gt 0 ] && shift
# A kept corpus stays small: inputs are short, and each target's folder has a size limit.
max_len=4096
kept_kb_limit=24

# The dictionary for a target's kind of input; none for raw bytes (pictures, base64).
dictionary_of() {
  case "$1" in
    http_response_fuzz) echo tests/fuzz/dict/http.dict ;;
    web_socket_frames_fuzz) echo tests/fuzz/dict/websocket.dict ;;
    base64_fuzz | image_fuzz | picture_file_fuzz) echo "" ;;
    *) echo tests/fuzz/dict/json.dict ;;
  esac
}
dir=build-fuzz
./scripts/setup.sh clang libclang-rt-14-dev

# Light optimisation and line tables only: the build is most of a short run's time, and a
# finding's stack needs no more.
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DVORLIN_FUZZ=ON \
  -DVORLIN_BUILD_TESTS=OFF -DVORLIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${VORLIN_JOBS:-$(nproc)}" --target vorlin_fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# Runs one target; its summary line goes to $dir/findings/NAME.summary, and the file
# $dir/findings/NAME.found marks a finding.
run_target() {
  local name="$1"
  local binary="$dir/tests/fuzz/$name"
  local seeds="tests/fuzz/corpus/${name%_fuzz}"
  local corpus="$dir/corpus/$name"        # what this machine's runs have grown, kept between runs
  local findings="$dir/findings/$name"
  local log="$dir/findings/$name.log"
  local dict status
  mkdir -p "$corpus" "$findings" "$seeds"
  rm -f "$dir/findings/$name.found"
  dict="$(dictionary_of "$name")"
  # New inputs go into the first folder; the seeds are only read.
  if "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
      -max_len="$max_len" ${dict:+-dict="$dict"} \
      -artifact_prefix="$findings/" "$corpus" "$seeds" >"$log" 2>&1; then
    status=ok
  else
    status=FOUND
    touch "$dir/findings/$name.found"
  fi
  local runs rate coverage
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  coverage="$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 | awk '{print $2 " edges, " $4 " features"}')"
  {
    echo "$name: ${runs:-?} executions in ${seconds} s (${rate:-?} a second), ${coverage:-no coverage}: $status"
    if [ "$status" = FOUND ]; then
      grep -E "ERROR|fuzz property broken|SUMMARY|Test unit written" "$log" | head -20 || true
    elif [ "$keep" = yes ]; then
      local merged="$dir/merged/$name" kept="$dir/kept/$name" bytes=0 file size
      rm -rf "$merged" && mkdir -p "$merged"
      "$binary" -merge=1 -max_len="$max_len" ${dict:+-dict="$dict"} "$merged" "$seeds" "$corpus" \
        >>"$log" 2>&1
      # Over the limit, the shortest inputs stay: they reach the most per byte.
      rm -rf "$kept" && mkdir -p "$kept"
      while IFS= read -r file; do
        size="$(stat -c %s "$merged/$file")"
        [ $((bytes + size)) -le $((kept_kb_limit * 1024)) ] || break
        cp "$merged/$file" "$kept/" && bytes=$((bytes + size))
      done < <(ls -Sr "$merged")
      rm -rf "$seeds" && mv "$kept" "$seeds"
      echo "  kept $(ls "$seeds" | wc -l) of $(ls "$merged" | wc -l) inputs ($((bytes / 1024)) KB) in $seeds"
    fi
  } >"$dir/findings/$name.summary"
}

mkdir -p "$dir/findings"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  if [ "$jobs" -gt 1 ]; then
    run_target "$name" &
  else
    run_target "$name"
    cat "$dir/findings/$name.summary"
  fi
done
wait
failed=()
for name in "${targets[@]}"; do
  if [ "$jobs" -gt 1 ]; then cat "$dir/findings/$name.summary"; fi
  if [ -e "$dir/findings/$name.found" ]; then failed+=("$name"); fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found problems in: ${failed[*]} (logs and inputs in $dir/findings/)" >&2
  exit 1
fi
