#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Kavio needs, builds it with warnings as errors and runs every test.
#
#   scripts/test.sh           the normal build (build/) and the whole suite
#   scripts/test.sh --asan    AddressSanitizer with UndefinedBehaviorSanitizer
#                             (build-asan/), the whole suite
#   scripts/test.sh --tsan    ThreadSanitizer (build-tsan/), the test programs
#                             whose threads it can follow (see below)
#
# Arguments after the option go to ctest (for example -R Playlist).
# KAVIO_JOBS limits the parallel compile jobs as in scripts/build.sh,
# KAVIO_TEST_JOBS the tests run at once (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mode=normal
case "${1:-}" in
  --asan) mode=asan; shift ;;
  --tsan) mode=tsan; shift ;;
  -h|--help) sed -n '3,13p' "$0"; exit 0 ;;
esac

bash scripts/install-deps.sh
supp="$root/scripts/sanitizers"
selection=()
case "$mode" in
  normal)
    dir=build
    # The sources follow .clang-format; a file that doesn't is named here.
    bash scripts/check-format.sh
    # Every source file and script carries its licence line.
    bash scripts/check-spdx.sh
    bash scripts/build.sh -DKAVIO_WERROR=ON
    ;;
  asan)
    dir=build-asan
    KAVIO_BUILD_DIR=$dir bash scripts/build.sh -DKAVIO_WERROR=ON -DKAVIO_SANITIZE=address,undefined \
      -DKAVIO_BUILD_BENCH=OFF
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1:suppressions=$supp/asan.supp"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
    ;;
  tsan)
    dir=build-tsan
    # Qt's own locks and wait conditions are not instrumented (it is not
    # built with -fsanitize=thread), so ThreadSanitizer only follows the
    # threads of code that synchronises through the C++ library: the logger,
    # the audio library and the dispatch queues (tsan-tests.txt).
    KAVIO_BUILD_TARGETS="$(sed -n 's/^target //p' "$supp/tsan-tests.txt" | tr '\n' ' ')" KAVIO_BUILD_DIR=$dir \
      bash scripts/build.sh -DKAVIO_WERROR=ON -DKAVIO_SANITIZE=thread -DKAVIO_BUILD_BENCH=OFF
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
    selection=(-R "$(grep -v -e '^#' -e '^target ' -e '^$' "$supp/tsan-tests.txt" | paste -sd'|')")
    ;;
esac

# Nothing is retried: a test that fails once has a fault (or waits on luck)
# to mend. scripts/stress-tests.sh runs the suite many times under load to
# find such tests.
ctest --test-dir "$dir" --output-on-failure --parallel "${KAVIO_TEST_JOBS:-$(nproc)}" --timeout 600 \
  "${selection[@]}" "$@"
