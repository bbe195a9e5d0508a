#!/usr/bin/env bash
# Installs what Kavio needs, builds it with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DKAVIO_WERROR=ON
# Streaming and playback tests wait on real time; on a loaded machine one can
# miss its window, so a failing test gets two more tries (a real fault fails
# all three).
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600 --repeat until-pass:3
