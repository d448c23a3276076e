#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer
# with float-cast-overflow) into build-fuzz/ and runs them.
#   scripts/fuzz.sh [TARGETS] [SECONDS]    TARGETS: names of fuzz/CMakeLists.txt joined by commas, or all
#   FUZZ_PARALLEL=N runs N targets at a time.
# Each target starts from its seeds (generated from a tiny tree) and its corpus of earlier runs
# (build-fuzz/fuzz/corpus/TARGET); a crash, leak or timeout is written to fuzz/findings/TARGET/,
# where the seed run of ctest replays it from then on. Prints the executions of every target.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-60}
./scripts/setup.sh --fuzz
dir=build-fuzz
# clang warns about more than the project's own compiler: warnings do not stop the fuzz build.
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DSOLVANE_FUZZ=ON -DSOLVANE_BENCHMARKS=OFF \
    -DSOLVANE_WERROR=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=$(sed -n 's/^solvane_fuzz_target(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt)
if [ "$target" != "all" ]; then
  for t in ${target//,/ }; do
    echo "$targets" | grep -qx "$t" || { echo "unknown fuzz target $t" >&2; exit 2; }
  done
  targets=${target//,/ }
fi
cmake --build "$dir" -j "${JOBS:-8}" --target solvane-tool $(for t in $targets; do echo "fuzz_$t"; done)
seeds=$dir/fuzz/seeds
fuzz/make_seeds.sh "$dir/tools/cli/solvane-tool" "$dir/fontcache" "$seeds"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# run_target NAME: one libFuzzer run; prints the executions.
run_target() {
  local t=$1 corpus=$dir/fuzz/corpus/$1 findings=fuzz/findings/$1 log=$dir/fuzz/$1.log max_len result runs
  mkdir -p "$corpus" "$findings"
  # The slow readers (the fonts) get smaller inputs.
  case $t in kanji_font | kol_font) max_len=40000 ;; *) max_len=70000 ;; esac
  if "$dir/fuzz/fuzz_$t" "$corpus" "$seeds/$t" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1; then
    result=ok
  else
    result="FINDING (see $log and $findings/)"
  fi
  rmdir "$findings" 2>/dev/null || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  printf '%-22s %12s executions in %ss  %s\n' "$t" "${runs:-?}" "$seconds" "$result"
  [ "$result" = ok ]
}
# FUZZ_PARALLEL targets run at the same time (1 by default: the machine may be shared).
parallel=${FUZZ_PARALLEL:-1}
status=0
running=0
for t in $targets; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
