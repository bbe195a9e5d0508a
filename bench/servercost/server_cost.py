#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What serving a player's stream costs the sound server, beside paplay.

Each launch gets the sessions of bench/playbackcost/playback_cost.py (its
own Xvfb, D-Bus session bus, fresh home and a private `pulseaudio -n` with
one null sink at the file's rate). Kavio plays the file (FLAC or MP3, made
by ffmpeg); paplay plays the same file decoded to WAV. After a settling
time the server's CPU time (all its threads: the scheduler's
nanosecond count, and utime + stime in clock ticks beside it) and its
context switches (voluntary: its wake-ups; and all) are read from /proc
over the measuring window. The players take turns in every round, so the
ratio of the medians holds on a busy machine.

usage: server_cost.py --kavio BIN [--format flac|mp3] [--seconds 15] [--rounds 3] [--settle 4]
                      [--variant NAME=BIN ...]

Build kavio in Release first (KAVIO_BUILD_TYPE=Release KAVIO_BUILD_DIR=build-release
bash scripts/build.sh). Each --variant (another build, or a script that
sets its environment and execs one) takes its turn beside the others.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "playbackcost"))
import playback_cost as cost  # noqa: E402  (the sessions and the media of the playback cost bench)

TICK = os.sysconf("SC_CLK_TCK")


def server_counters(pid):
    """CPU seconds (the scheduler's count; utime + stime) and context
    switches (voluntary, all) of every thread of a process."""
    cpu = 0.0
    voluntary = involuntary = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            cpu += (int(fields[11]) + int(fields[12])) / TICK
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        voluntary += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches:"):
                        involuntary += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return cost.cpu_seconds(pid), cpu, voluntary, voluntary + involuntary


def measure(command, rate, seconds, settle):
    """One launch: the server's CPU in % of one core, its wake-ups and its
    context switches a second while `command` plays."""
    s = cost.Session("/nonexistent", "pulse", rate)
    try:
        log = open(os.path.join(s.home, "player.log"), "w")
        p = subprocess.Popen(command, env=s.env, stdout=log, stderr=subprocess.STDOUT, cwd=s.home)
        time.sleep(settle)
        if p.poll() is not None:
            raise RuntimeError(f"{command[0]} ended early")
        c0, u0, v0, a0 = server_counters(s.pulse.pid)
        t0 = time.monotonic()
        time.sleep(seconds)
        c1, u1, v1, a1 = server_counters(s.pulse.pid)
        t1 = time.monotonic()
        alive = p.poll() is None
        cost.end_player(p)
        if not alive:
            raise RuntimeError(f"{command[0]} ended while measured")
        wall = t1 - t0
        return {"cpu": 100 * (c1 - c0) / wall, "ticks": 100 * (u1 - u0) / wall, "wake": (v1 - v0) / wall,
                "switches": (a1 - a0) / wall}
    finally:
        s.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kavio", required=True)
    ap.add_argument("--format", choices=("flac", "mp3"), default="flac")
    ap.add_argument("--seconds", type=float, default=15)
    ap.add_argument("--settle", type=float, default=4)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--variant", action="append", default=[], metavar="NAME=BIN")
    a = ap.parse_args()
    players = {"kavio": os.path.abspath(a.kavio)}
    for v in a.variant:
        name, _, binary = v.partition("=")
        if not name or not binary or name in players or name == "paplay":
            ap.error(f"--variant wants a new NAME=BIN, not {v!r}")
        players[name] = os.path.abspath(binary)
    work = tempfile.mkdtemp(prefix="kavio-server-cost-")
    try:
        length = int(a.seconds + a.settle + 15)
        media = cost.make_media(work, length, a.format)
        rate = cost.MEDIA[a.format].rate
        wav = os.path.join(work, "music.wav")
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", media, "-c:a",
                        "pcm_s16le", wav], check=True)
        commands = {name: [binary, media] for name, binary in players.items()}
        commands["paplay"] = ["paplay", wav]
        results = {}
        for r in range(a.rounds):
            for name, command in commands.items():
                m = measure(command, rate, a.seconds, a.settle)
                results.setdefault(name, []).append(m)
                print(f"round {r + 1} {name:10s} server cpu {m['cpu']:6.3f}% (ticks {m['ticks']:5.2f}%)  "
                      f"wake-ups {m['wake']:6.1f}/s  switches {m['switches']:6.1f}/s", flush=True)
        print(f"\nmedians over {a.rounds} rounds of {a.seconds:g} s ({a.format}):")
        keys = ("cpu", "ticks", "wake", "switches")
        base = {k: statistics.median(m[k] for m in results["paplay"]) for k in keys}
        print(f"{'player':10s} {'server cpu':>11s} {'x paplay':>9s} {'ticks':>7s} {'wake-ups/s':>11s} "
              f"{'x paplay':>9s} {'switches/s':>11s}")
        for name, ms in results.items():
            med = {k: statistics.median(m[k] for m in ms) for k in keys}
            ratio = med["cpu"] / base["cpu"] if base["cpu"] > 0 else float("inf")
            woken = med["wake"] / base["wake"] if base["wake"] > 0 else float("inf")
            print(f"{name:10s} {med['cpu']:10.3f}% {ratio:9.2f} {med['ticks']:6.2f}% {med['wake']:11.1f} "
                  f"{woken:9.2f} {med['switches']:11.1f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
