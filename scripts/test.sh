#!/usr/bin/env bash
# Installs what Kavio needs, builds it with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DKAVIO_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
