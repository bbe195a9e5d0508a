#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the test suite many times in a row on a loaded machine to find flaky
# tests: a test that fails even once waits on a fixed delay or a wall-clock
# window somewhere. Nothing is retried.
#
#   scripts/stress-tests.sh [-n RUNS] [-j TESTS] [-l WORKERS] [-d BUILD_DIR] [-- CTEST_ARGS...]
#
#   -n RUNS      how many times the suite runs (default 20)
#   -j TESTS     tests run at once (default 8)
#   -l WORKERS   CPU workers of stress-ng beside the tests (default: the
#                number of cores; 0 runs without extra load)
#   -d DIR       the build folder whose tests run (default build; it must be
#                built already)
#
# Without stress-ng (Debian package stress-ng) the load is a loop of busy
# shells. Every run's log is kept in DIR/stress/run-N.log and the failures
# are summed up at the end in DIR/stress/summary.txt, one line per test with
# the number of runs it failed in. The exit status is 1 when any test failed
# in any run.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=20
tests=8
workers=$(nproc)
dir=build
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    -j) tests=$2; shift 2 ;;
    -l) workers=$2; shift 2 ;;
    -d) dir=$2; shift 2 ;;
    --) shift; break ;;
    -h|--help) sed -n '3,21p' "$0"; exit 0 ;;
    *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ -f "$dir/CTestTestfile.cmake" ] || { echo "no tests in $dir: build it first (scripts/build.sh)" >&2; exit 2; }

out="$dir/stress"
mkdir -p "$out"
rm -f "$out"/run-*.log "$out/failures.txt"

load_pids=()
stop_load() {
  for pid in "${load_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  load_pids=()
}
trap stop_load EXIT
trap 'exit 143' TERM INT

if [ "$workers" -gt 0 ]; then
  if command -v stress-ng >/dev/null; then
    # CPU hogs plus some file-system and memory traffic, as a parallel build
    # beside the tests would make.
    stress-ng --cpu "$workers" --hdd 1 --hdd-bytes 256M --vm 1 --vm-bytes 512M --timeout 0 --quiet &
    load_pids+=($!)
  else
    echo "stress-ng is not installed: loading the machine with busy shells" >&2
    for _ in $(seq "$workers"); do
      bash -c 'while :; do :; done' &
      load_pids+=($!)
    done
  fi
fi

status=0
for run in $(seq "$runs"); do
  start=$(date +%s)
  if ctest --test-dir "$dir" --parallel "$tests" --timeout 600 --output-on-failure "$@" >"$out/run-$run.log" 2>&1; then
    result=passed
  else
    result=failed
    status=1
    # ctest's summary lists each failed test as "  NNN - Name (Failed)";
    # the tests that skip themselves (no X server, running as root) are
    # listed the same way as "(Skipped)" and are no failures.
    sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\) (\(.*\))$/\1 (\2)/p' "$out/run-$run.log" |
      grep -v ' (Skipped)$' >>"$out/failures.txt" || true
  fi
  printf 'run %d/%d: %s in %ds\n' "$run" "$runs" "$result" "$(( $(date +%s) - start ))"
done

stop_load
if [ -s "$out/failures.txt" ]; then
  sort "$out/failures.txt" | uniq -c | sort -rn >"$out/summary.txt"
  echo "tests that failed (runs failed in, test):"
  cat "$out/summary.txt"
else
  echo "no test failed in $runs runs" | tee "$out/summary.txt"
fi
exit "$status"
