#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build folder and checks what it holds:
#   scripts/check-deb.sh [BUILD_DIR] [OUT_DIR]
# With --install it then installs it with apt-get, runs it, checks what the
# desktop's triggers made of it, and removes it again (root only).
set -euo pipefail
install=0
if [ "${1:-}" = "--install" ]; then install=1; shift; fi
build=$(realpath "${1:-build}")
out=${2:-$(mktemp -d)}
mkdir -p "$out"
out=$(realpath "$out")
version=$(sed -n 's/^#define KAVIO_VERSION "\(.*\)"/\1/p' "$build/generated/KavioVersion.h")
arch=$(dpkg --print-architecture)
deb="$out/kavio_${version}_${arch}.deb"

fail() { echo "check-deb: $*" >&2; exit 1; }

rm -f "$deb"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
[ -f "$deb" ] || fail "no $deb (made: $(ls "$out"))"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kavio ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
# The libraries the program links, found by dpkg-shlibdeps, and the
# platform plug-in it loads.
for wanted in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6svg6 libavformat libmpg123 libflac12 libtag1v5 libsqlite3 libasound2 libzip4 libxcb1 qt6-qpa-plugins; do
  grep -q "$wanted" <<<"$depends" || fail "Depends lacks $wanted: $depends"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/kavio ./usr/bin/skinpeek ./usr/lib/kavio/libkavio-ffmpeg.so \
    ./usr/share/applications/kavio.desktop \
    ./usr/share/metainfo/io.github.kavio.Kavio.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/kavio.svg \
    ./usr/share/mime/packages/kavio-skin.xml \
    ./usr/share/thumbnailers/skinpeek.thumbnailer \
    ./usr/share/kavio/demo.mp3 \
    ./usr/share/man/man1/kavio.1 ./usr/share/man/man1/skinpeek.1 \
    ./usr/share/bash-completion/completions/kavio ./usr/share/bash-completion/completions/skinpeek; do
  grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done
# Nothing of the build tree: no tests, no benchmarks, nothing outside /usr.
if grep -v '^\./usr/' <<<"$contents" | grep -qv '^\./$'; then fail "files outside /usr: $(grep -v '^\./usr/' <<<"$contents")"; fi
if grep -Eq '_tests$|_bench$|/usr/include/' <<<"$contents"; then fail "test or development files in the package"; fi
echo "check-deb: $deb is complete ($(wc -l <<<"$contents") entries; Depends: $depends)"

[ "$install" = 1 ] || exit 0
[ "$(id -u)" -eq 0 ] || fail "--install needs root"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "apt-get install failed"; }
trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kavio >/dev/null 2>&1 || true' EXIT
[ "$(/usr/bin/kavio --version)" = "Kavio $version" ] || fail "kavio --version says '$(/usr/bin/kavio --version)'"
/usr/bin/kavio --help | grep -q "Usage: kavio" || fail "kavio --help"
/usr/bin/skinpeek --version | grep -q "$version" || fail "skinpeek --version"
# The triggers of the desktop's databases ran.
[ -f /usr/share/mime/application/x-kavio-skin.xml ] || fail "the MIME database doesn't know application/x-kavio-skin"
grep -q 'kavio.desktop' /usr/share/applications/mimeinfo.cache || fail "the desktop database doesn't list kavio.desktop"
if command -v gtk-update-icon-cache >/dev/null; then
  [ /usr/share/icons/hicolor/icon-theme.cache -nt "$deb" ] || fail "the icon cache was not refreshed"
fi
man -w kavio >/dev/null || fail "man kavio"
echo "check-deb: installed, ran and removed"
