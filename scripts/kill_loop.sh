#!/usr/bin/env bash
# Kills a store workload at random moments and checks the store after each kill: no object
# whose save had returned may be lost, none whose save had not returned may come back.
#   scripts/kill_loop.sh [KILLS] [WORKDIR]     (default 1000 kills in a fresh temporary folder)
# Needs build/tools/storeload/solvane-storeload. Prints the figures at the end; exit 1 when any
# check failed.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-1000}
work=${2:-$(mktemp -d /tmp/solvane-kill-XXXXXX)}
load=build/tools/storeload/solvane-storeload
[ -x "$load" ] || { echo "build $load first (cmake --build build --target solvane-storeload)" >&2; exit 2; }
mkdir -p "$work"
failures=0
operations=0
for ((i = 1; i <= kills; i++)); do
  "$load" run "$work" "$i" &
  pid=$!
  # A random moment between 5 and 300 ms into the run.
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", 0.005 + (r % 296) / 1000 }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if result=$("$load" check "$work" 2>"$work/last-failure.txt"); then :; else
    failures=$((failures + 1))
    echo "kill $i: $result" >&2
    cat "$work/last-failure.txt" >&2
  fi
  operations=${result##* }
done
echo "kills: $kills  operations completed: $operations  lost or resurrected: $failures  (work: $work)"
[ "$failures" -eq 0 ]
