#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kavio builds and tests with (Debian 12).
# at-spi2-core and python3-pyatspi: the accessibility bus and a screen
# reader's client, for the test that reads the player as a reader does;
# xdotool gives its windows the keyboard and presses keys there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config python3 openssl ccache
  libxcb1-dev libfontconfig-dev qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libmpg123-dev libflac-dev
  libvorbis-dev libopusfile-dev libogg-dev
  libasound2-dev libasound2-plugins libpulse-dev pulseaudio pulseaudio-utils libcurl4-openssl-dev
  libtag1-dev libsqlite3-dev libsqlitecpp-dev libzip-dev nlohmann-json3-dev zlib1g-dev libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  dbus-daemon dbus-bin xvfb xauth x11-utils strace
  at-spi2-core python3-pyatspi xdotool
  desktop-file-utils appstream bash-completion man-db dpkg-dev lintian clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# Another apt run (an unattended upgrade, a software centre) may hold the
# package lock: wait up to ten minutes for it rather than give up at once.
lock_wait=(-o DPkg::Lock::Timeout=600)
$SUDO apt-get "${lock_wait[@]}" update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${lock_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"
