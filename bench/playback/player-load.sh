#!/usr/bin/env bash
# player-load.sh N PLAYER [PEER...]
# A whole player meeting a real collection: makes N hard links to a few
# ffmpeg-made, tagged MP3 files and an M3U of them, then starts each program
# with the M3U on its command line under a private X server with a fresh home
# and the no-sound device, and prints for each: seconds from launch to idle
# (CPU under 5% of one core over 2 s), CPU seconds until then and RSS at idle,
# with the ratios of the first program against each peer, measured in one run.
# Example: bench/playback/player-load.sh 20000 build-rel/bin/kavio audacious
set -euo pipefail
n=${1:?usage: player-load.sh N PLAYER [PEER...]}; shift
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
for i in 0 1 2 3; do
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=$((300 + 100 * i)):duration=$((20 + i))" \
    -metadata artist="Artist $i" -metadata title="Song $i" -c:a libmp3lame -b:a 128k "$work/source$i.mp3"
done
mkdir "$work/music"
{
  echo "#EXTM3U"
  for ((i = 0; i < n; i++)); do
    ln "$work/source$((i % 4)).mp3" "$work/music/track $i.mp3"
    echo "$work/music/track $i.mp3"
  done
} > "$work/list.m3u"
tick=$(getconf CLK_TCK)

measure() {  # measure PROGRAM...: prints "idle-seconds cpu-seconds rss-KiB"
  local home; home=$(mktemp -d "$work/home.XXXX"); mkdir -p "$home/run"; chmod 700 "$home/run"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  XDG_RUNTIME_DIR=$home/run KAVIO_AUDIO_DEVICE=none QT_QPA_PLATFORM=xcb TICK=$tick \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    eval "$(dbus-launch --sh-syntax 2>/dev/null)" || true
    start=$(date +%s.%N)
    "$@" >"$HOME/app.log" 2>&1 & pid=$!
    cpu() { awk -v t="$TICK" "{print (\$14 + \$15) / t}" /proc/$pid/stat; }
    times=(); cpus=()
    while kill -0 $pid 2>/dev/null; do
      now=$(date +%s.%N); c=$(cpu); times+=("$now"); cpus+=("$c")
      k=${#times[@]}
      if (( k > 20 )); then
        j=$((k - 21))
        busy=$(awk -v a="${cpus[$j]}" -v b="$c" -v s="${times[$j]}" -v e="$now" "BEGIN{print ((b - a) / (e - s) < 0.05)}")
        if [ "$busy" = 1 ]; then
          rss=$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)
          awk -v s="$start" -v t="${times[$j]}" -v c="${cpus[$j]}" -v r="$rss" "BEGIN{printf \"%.2f %.2f %d\n\", t - s, c, r}"
          break
        fi
      fi
      if awk -v s="$start" -v e="$now" "BEGIN{exit !(e - s > 600)}"; then echo "600 $(cpu) 0"; break; fi
      sleep 0.1
    done
    kill -TERM $pid 2>/dev/null; sleep 1; kill -KILL $pid 2>/dev/null; true' _ "$@" "$work/list.m3u"
}

first=""
for program in "$@"; do
  read -r idle cpu rss < <(measure $program)
  printf '%-28s %6d entries: launch to idle %6.2f s, %6.2f CPU-s, RSS %6.1f MiB\n' "$(basename "${program%% *}")" "$n" \
    "$idle" "$cpu" "$(awk -v r="$rss" 'BEGIN{print r / 1024}')"
  if [ -z "$first" ]; then first="$idle $cpu $rss"; else
    read -r i0 c0 r0 <<<"$first"
    awk -v a="$i0" -v b="$idle" -v c="$c0" -v d="$cpu" -v e="$r0" -v f="$rss" \
      'BEGIN{printf "  first program / this one: time %.2fx, CPU %.2fx, RSS %.2fx\n", a / b, c / d, e / f}'
  fi
done
