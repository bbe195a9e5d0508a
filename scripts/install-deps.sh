#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kavio builds and tests with (Debian 12).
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
  desktop-file-utils appstream bash-completion man-db dpkg-dev clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
