#!/usr/bin/env bash
# Builds the fuzz targets in the clang tree of HACKING.md (build/fuzz) and
# runs each for a while from a copy of its seeds, a few at a time, with the
# memory and time limits of a long run; prints each target's executions per
# second (libFuzzer's final average) and what it found.
#   tools/fuzz_all.sh [-t SECONDS] [-j PARALLEL] [--no-build] [TARGET...] [-- LIBFUZZER-ARG...]
# Defaults: 180 s, 3 targets at a time, every target of fuzz/CMakeLists.txt;
# VELMO_FUZZ_JOBS (default 3) compile jobs. Each run's log, corpus and
# findings are in build/fuzz/runs/<target>/. Exit 1 when any run found
# something (a crash, leak, time-out or out-of-memory input).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=180
parallel=3
build=1
targets=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
  -t) seconds=$2; shift 2 ;;
  -j) parallel=$2; shift 2 ;;
  --no-build) build=0; shift ;;
  --) shift; extra=("$@"); break ;;
  -*) echo "fuzz_all.sh: unknown option $1" >&2; exit 2 ;;
  *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n '/^set(VELMO_FUZZ_TARGETS/,/)/p' fuzz/CMakeLists.txt | tr ' ()' '\n\n\n' | grep '^fuzz_')
fi

tree="$root/build/fuzz"
if [ "$build" = 1 ]; then
  export CCACHE_BASEDIR="$root"
  CC=clang CXX=clang++ cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DVELMO_FUZZ=ON -DVELMO_SANITIZE=ON -DVELMO_TESTS=OFF >/dev/null
  cmake --build "$tree" -j "${VELMO_FUZZ_JOBS:-3}" --target "${targets[@]}"
fi

run_one() {
  local target=$1 dir="$tree/runs/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/findings"
  cp -r "fuzz/corpus/${target#fuzz_}/." "$dir/corpus/"
  (cd "$dir" && "$tree/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$dir/findings/" "${extra[@]}" corpus >log 2>&1) || true
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    wait -n || true
  done
  echo "running $target for ${seconds} s" >&2
  run_one "$target" &
done
wait

found=0
printf '%-26s %10s  %s\n' target 'exec/s' findings
for target in "${targets[@]}"; do
  dir="$tree/runs/$target"
  # A plain run ends with its final statistics; one with -fork has only its
  # status lines.
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log" | tail -1)
  if [ -z "$rate" ]; then
    rate=$(sed -n 's/^#[0-9]*: cov: .* exec\/s \([0-9]*\) .*/\1/p' "$dir/log" | tail -1)
  fi
  findings=$(cd "$dir/findings" && ls | tr '\n' ' ')
  if [ -n "$findings" ] || ! grep -q '^Done \|^INFO: exiting: 0 ' "$dir/log"; then
    found=1
  fi
  printf '%-26s %10s  %s\n' "$target" "${rate:-?}" "${findings:-none}"
done
exit "$found"
