#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build folder and checks what it holds
# and what lintian, Debian's package checker, says of it (any error or
# warning fails):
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
# plug-ins it loads (the X11 platform, SVG for the theme's icons).
for wanted in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6svg6 libavformat libmpg123 libflac12 libtag1v5 libsqlite3 libasound2 libzip4 libxcb1 qt6-qpa-plugins; do
  grep -q "$wanted" <<<"$depends" || fail "Depends lacks $wanted: $depends"
done

# The long description as written: its lines, each continued with one space.
description=$(field Description)
expected_description="music player whose windows are cut out of classic skins
 Kavio plays audio files, playlists and internet radio streams in windows
 drawn from classic skin archives (.wsz), with an equalizer, a playlist,
 an album-art window and a media library. It shows what plays in the
 desktop's media controls (MPRIS). The package also holds skinpeek, the
 file managers' thumbnailer of skin archives."
[ "$description" = "$expected_description" ] || fail "Description is:
$description"

# The icon in the theme's fixed sizes beside the SVG.
icon_sizes="16 22 24 32 48 64 128 256 512"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/kavio ./usr/bin/skinpeek ./usr/lib/"$multiarch"/kavio/libkavio-ffmpeg.so \
    ./usr/lib/"$multiarch"/kavio/libkavio-network.so \
    ./usr/share/applications/kavio.desktop \
    ./usr/share/metainfo/io.github.kavio.Kavio.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/kavio.svg \
    $(for size in $icon_sizes; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/kavio.png"; done) \
    ./usr/share/mime/packages/kavio-skin.xml \
    ./usr/share/thumbnailers/skinpeek.thumbnailer \
    ./usr/share/kavio/demo.mp3 \
    ./usr/share/man/man1/kavio.1.gz ./usr/share/man/man1/skinpeek.1.gz \
    ./usr/share/doc/kavio/copyright ./usr/share/doc/kavio/changelog.gz \
    ./usr/share/bash-completion/completions/kavio ./usr/share/bash-completion/completions/skinpeek; do
  grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done
# Each PNG is a picture of its size with something drawn in it.
tree="$out/tree"
rm -rf "$tree"
dpkg-deb -x "$deb" "$tree"
python3 - "$tree/usr/share/icons/hicolor" $icon_sizes <<'PY' || fail "an icon picture is wrong"
import struct, sys, zlib
root, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
for size in sizes:
    path = f"{root}/{size}x{size}/apps/kavio.png"
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBB", chunk[:10])
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    if not header or header[:2] != (size, size):
        sys.exit(f"{path}: {header[:2] if header else 'no header'}, not {size}x{size}")
    if header[2:] != (8, 6):
        sys.exit(f"{path}: not 8-bit RGBA")
    # Undo the rows' filters to reach the pixels.
    raw, stride, rows, prev = zlib.decompress(idat), size * 4, [], bytearray(size * 4)
    for y in range(size):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b, c = prev[x], prev[x - 4] if x >= 4 else 0
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    alpha = lambda x, y: rows[y][x * 4 + 3]
    # The tile: clear corners, an opaque middle.
    if alpha(0, 0) != 0 or alpha(size // 2, size // 2) != 255:
        sys.exit(f"{path}: not the icon (corner alpha {alpha(0, 0)}, middle alpha {alpha(size // 2, size // 2)})")
PY
# The machine-readable copyright names the licence of every file.
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$tree/usr/share/doc/kavio/copyright" ||
  fail "the copyright file is not machine-readable"
grep -q '^License: GPL-3+' "$tree/usr/share/doc/kavio/copyright" || fail "the copyright file names no GPL-3+"
[ "$(zcat "$tree/usr/share/doc/kavio/changelog.gz" | sed -n '1s/^kavio (\([^)]*\)).*/\1/p')" = "$version" ] ||
  fail "the changelog's latest entry is not $version"

# Debian's own checks: no error, no warning (information and pedantic notes
# are shown, not failed on).
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 ||
  { cat "$out/lintian.log" >&2; fail "lintian reports errors or warnings"; }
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
for size in $icon_sizes; do
  [ -s "/usr/share/icons/hicolor/${size}x${size}/apps/kavio.png" ] || fail "no ${size}x${size} icon installed"
done
if command -v gtk-update-icon-cache >/dev/null; then
  grep -qa kavio /usr/share/icons/hicolor/icon-theme.cache || fail "the icon cache doesn't list kavio"
fi
echo "check-deb: installed, ran and removed"
