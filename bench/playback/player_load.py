#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A whole player meeting a real collection, beside a peer, in one run.

Makes N hard links to one ffmpeg-made, tagged MP3 and an M3U naming them,
then starts each player with the M3U on its command line (it plays the
first entry) under its own Xvfb, D-Bus session bus and fresh home whose
ALSA default is the paced null device (see bench/playbackcost). For each
launch it prints: seconds from launch to idle (every title read: the
player's CPU under 5% of one core over 2 s), CPU seconds until then, RSS
at idle, and the playback CPU over the next seconds. Kavio also plays the
same file as its only entry, so the queue's cost during playback shows as
a ratio. Rounds alternate the players; medians are printed.

usage: player_load.py --kavio BIN --plugin SO [--audacious BIN] [--entries 20000]
                      [--rounds 3] [--play-seconds 10]
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playbackcost"))
import playback_cost as pc  # noqa: E402

IDLE_WINDOW = 2.0
IDLE_SHARE = 0.05
SAMPLE = 0.05
GIVE_UP = 300.0


def process_cpu_seconds(pid):
    """CPU time of the whole process, threads that have ended included (the
    per-thread counters lose a peer's finished scanning threads)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / pc.TICK  # utime + stime


def make_collection(folder, n, seconds):
    source = os.path.join(folder, "source.mp3")
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"anoisesrc=color=pink:amplitude=0.25:duration={seconds}:sample_rate=44100", "-ac", "2",
                    "-metadata", "artist=Artist", "-metadata", "title=Song", "-c:a", "libmp3lame", "-b:a", "192k",
                    source], check=True)
    music = os.path.join(folder, "music")
    os.makedirs(music)
    lines = ["#EXTM3U"]
    for i in range(n):
        link = os.path.join(music, f"track {i}.mp3")
        os.link(source, link)
        lines.append(link)
    playlist = os.path.join(folder, "list.m3u")
    with open(playlist, "w") as f:
        f.write("\n".join(lines) + "\n")
    return playlist, os.path.join(music, "track 0.mp3")


def launch(command, plugin, play_seconds, prepare=None):
    s = pc.Session(plugin)
    try:
        if prepare:
            prepare(s.home)
        log = open(os.path.join(s.home, "player.log"), "w")
        start = time.monotonic()
        p = subprocess.Popen(command, env=s.env, stdout=log, stderr=subprocess.STDOUT, cwd=s.home)
        samples = []
        idle = None
        while idle is None:
            if p.poll() is not None:
                raise RuntimeError(f"{command[0]} ended early")
            now, cpu = time.monotonic(), process_cpu_seconds(p.pid)
            samples.append((now, cpu))
            # The oldest sample at least a window back.
            for t0, c0 in reversed(samples):
                if now - t0 >= IDLE_WINDOW:
                    if (cpu - c0) / (now - t0) < IDLE_SHARE:
                        idle = (t0 - start, c0)
                    break
            if now - start > GIVE_UP:
                idle = (float("inf"), cpu)
            time.sleep(SAMPLE)
        rss = pc.rss_mib(p.pid)
        c0, t0 = process_cpu_seconds(p.pid), time.monotonic()
        time.sleep(play_seconds)
        c1, t1 = process_cpu_seconds(p.pid), time.monotonic()
        alive = p.poll() is None
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        if not alive:
            raise RuntimeError(f"{command[0]} ended while measured")
        return {"idle": idle[0], "cpu": idle[1], "rss": rss, "play": 100 * (c1 - c0) / (t1 - t0)}
    finally:
        s.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kavio", required=True)
    ap.add_argument("--plugin", required=True)
    ap.add_argument("--audacious", default=shutil.which("audacious"))
    ap.add_argument("--entries", type=int, default=20000)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--play-seconds", type=float, default=10)
    a = ap.parse_args()
    a.kavio, a.plugin = os.path.abspath(a.kavio), os.path.abspath(a.plugin)
    work = tempfile.mkdtemp(prefix="kavio-load-")
    try:
        playlist, single = make_collection(work, a.entries, int(GIVE_UP + a.play_seconds + 60))
        players = {"kavio": ([a.kavio, playlist], None), "kavio-1": ([a.kavio, single], None)}
        if a.audacious:
            registry = pc.audacious_registry(a.audacious, a.plugin, work)
            players["audacious"] = ([a.audacious, "-G", "-p", playlist], pc.audacious_prepare(registry))
        results = {k: [] for k in players}
        for r in range(a.rounds):
            for name, (cmd, prepare) in players.items():
                m = launch(cmd, a.plugin, a.play_seconds, prepare)
                results[name].append(m)
                print(f"round {r + 1} {name:10s} launch to idle {m['idle']:6.2f} s  {m['cpu']:6.2f} CPU-s  "
                      f"RSS {m['rss']:6.1f} MiB  playing {m['play']:5.2f}%  (load {os.getloadavg()[0]:.1f})",
                      flush=True)
        med = {k: {f: statistics.median(m[f] for m in v) for f in ("idle", "cpu", "rss", "play")}
               for k, v in results.items()}
        print(f"\nmedians of {a.rounds} rounds, {a.entries} entries (playing CPU in % of one core)")
        for k, v in med.items():
            print(f"  {k:10s} launch to idle {v['idle']:6.2f} s  {v['cpu']:6.2f} CPU-s  RSS {v['rss']:6.1f} MiB  "
                  f"playing {v['play']:5.2f}%")
        k = med["kavio"]
        print(f"kavio_rss_mib {k['rss']:.1f}  (goal <= 75)")
        print(f"kavio_playing_queue_vs_one_entry {k['play'] / max(med['kavio-1']['play'], 1e-6):.2f}  (goal <= 1.10)")
        if "audacious" in med:
            aud = med["audacious"]
            print(f"kavio_idle_vs_audacious {k['idle'] / max(aud['idle'], 1e-6):.2f}  (goal <= 1.0)")
            print(f"kavio_cpu_vs_audacious {k['cpu'] / max(aud['cpu'], 1e-6):.2f}  (goal <= 1.0)")
            print(f"kavio_rss_vs_audacious {k['rss'] / max(aud['rss'], 1e-6):.2f}  (goal <= 1.0)")
        print(f"load average at the end: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
