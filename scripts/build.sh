#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Kavio into build/ (extra arguments go to CMake).
# KAVIO_JOBS sets the number of parallel jobs; by default it is the number of
# cores, fewer when memory is short (a C++ compile of a Qt file takes ~0.7 GB).
# KAVIO_BUILD_DIR names another build folder (the sanitizer builds use one
# each); KAVIO_BUILD_TARGETS limits the build to these targets.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${KAVIO_JOBS:-}"
if [ -z "$jobs" ]; then
  jobs=$(nproc)
  avail_kb=$(awk '/MemAvailable/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
  by_mem=$(( avail_kb / 700000 ))
  [ "$by_mem" -lt "$jobs" ] && jobs=$by_mem
  [ "$jobs" -lt 2 ] && jobs=2
fi
# Qt's moc output can go stale in an existing build folder when headers come
# and go (a pull or a branch switch): start it afresh whenever the set of
# headers changed.
dir="${KAVIO_BUILD_DIR:-build}"
listing=$(find src tests -name '*.h' 2>/dev/null | sort | sha1sum | cut -d' ' -f1)
if [ -f "$dir/.kavio-headers" ] && [ "$(cat "$dir/.kavio-headers")" != "$listing" ]; then
  find "$dir" -type d -name '*_autogen' -prune -exec rm -rf {} +
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${KAVIO_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
targets=()
for t in ${KAVIO_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
echo "$listing" > "$dir/.kavio-headers"
