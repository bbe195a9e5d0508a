#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Kavio needs, builds what the player runs and starts it.
# The build takes the flags scripts/test.sh builds with (warnings as
# errors) in the same folder, so a later scripts/test.sh compiles only what
# this one left out (the tests, benchmarks and tools), none of it again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The player, the FFmpeg decoder and network modules it loads and the demo
# track of the first launch.
KAVIO_BUILD_TARGETS="kavio kavio-ffmpeg kavio-network kavio_demo_track" bash scripts/build.sh -DKAVIO_WERROR=ON
exec build/bin/kavio "$@"
