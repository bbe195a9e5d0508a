#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A whole player meeting a real collection, beside a peer, in one run.

Makes N hard links to one ffmpeg-made, tagged MP3 and an M3U naming them,
then starts each player with the M3U on its command line (it plays the
first entry) under its own Xvfb, D-Bus session bus and fresh home whose
ALSA default is the paced null device (see bench/playbackcost). For each
launch it prints: seconds from launch to idle (every title read: the
player's CPU under 5% of one core over 2 s), CPU seconds until then, RSS
and peak RSS at idle, the playback CPU over the next seconds, and the
round trips of MPRIS calls made five times a second from the launch to
idle (the longest, and how many took over 50 ms: the main thread's stalls
while the list goes in), and once idle the median round trip of
Properties.Get Metadata (and of the bus daemon's own GetId beside it: the
bus alone) over GETS calls on a connection of its own. Kavio also plays the same file as its only entry,
so the queue's cost during playback shows as a ratio. Rounds alternate the
players; medians are printed, and the longest round trip of every round.

usage: player_load.py --kavio BIN --plugin SO [--audacious BIN] [--entries 20000]
                      [--rounds 3] [--play-seconds 10]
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
import playback_cost as pc  # noqa: E402
from mpris_probe import MprisProbe, _Connection  # noqa: E402

IDLE_WINDOW = 2.0
IDLE_SHARE = 0.05
SAMPLE = 0.05
GIVE_UP = 300.0
PROBE_EVERY = 0.2
STALL = 0.050
# A file takes at most some 65,000 links: one source per this many entries.
LINKS_PER_SOURCE = 50000
GETS = 60


def metadata_round_trips(address, service, n=GETS):
    """Median milliseconds of Get Metadata on the player's MPRIS object and of
    the bus daemon's GetId (the bus alone), calls alternating."""
    connection = _Connection(address, 10.0)
    try:
        player, bus = [], []
        for _ in range(n):
            t0 = time.perf_counter()
            connection.request(service, "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "Get",
                               ("org.mpris.MediaPlayer2.Player", "Metadata"))
            t1 = time.perf_counter()
            connection.request("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId")
            t2 = time.perf_counter()
            player.append(1000 * (t1 - t0))
            bus.append(1000 * (t2 - t1))
        return statistics.median(player), statistics.median(bus)
    finally:
        connection.close()


def process_cpu_seconds(pid):
    """CPU time of the whole process, threads that have ended included (the
    per-thread counters lose a peer's finished scanning threads)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / pc.TICK  # utime + stime


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def make_collection(folder, n, seconds):
    source = os.path.join(folder, "source.mp3")
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"anoisesrc=color=pink:amplitude=0.25:duration={seconds}:sample_rate=44100", "-ac", "2",
                    "-metadata", "artist=Artist", "-metadata", "title=Song", "-c:a", "libmp3lame", "-b:a", "192k",
                    source], check=True)
    sources = [source]
    for i in range(1, (n - 1) // LINKS_PER_SOURCE + 1):
        sources.append(os.path.join(folder, f"source{i}.mp3"))
        shutil.copyfile(source, sources[-1])
    music = os.path.join(folder, "music")
    os.makedirs(music)
    lines = ["#EXTM3U"]
    for i in range(n):
        link = os.path.join(music, f"track {i}.mp3")
        os.link(sources[i // LINKS_PER_SOURCE], link)
        lines.append(link)
    playlist = os.path.join(folder, "list.m3u")
    with open(playlist, "w") as f:
        f.write("\n".join(lines) + "\n")
    return playlist, os.path.join(music, "track 0.mp3")


def launch(command, plugin, play_seconds, prepare=None, service=None):
    s = pc.Session(plugin)
    probe = None
    try:
        if prepare:
            prepare(s.home)
        log = open(os.path.join(s.home, "player.log"), "w")
        start = time.monotonic()
        p = subprocess.Popen(command, env=s.env, stdout=log, stderr=subprocess.STDOUT, cwd=s.home)
        if service:
            probe = MprisProbe(s.env["DBUS_SESSION_BUS_ADDRESS"], service, PROBE_EVERY)
            probe.start()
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
        trips = []
        if probe:
            probe.stop()
            trips = [(rt, at) for at, rt in probe.latencies if at <= idle[0]]
        rss, peak = pc.rss_mib(p.pid), peak_rss_mib(p.pid)
        get_ms, bus_ms = metadata_round_trips(s.env["DBUS_SESSION_BUS_ADDRESS"], service) if service else (0.0, 0.0)
        c0, t0 = process_cpu_seconds(p.pid), time.monotonic()
        time.sleep(play_seconds)
        c1, t1 = process_cpu_seconds(p.pid), time.monotonic()
        alive = p.poll() is None
        pc.end_player(p, 10)
        if not alive:
            raise RuntimeError(f"{command[0]} ended while measured")
        return {"idle": idle[0], "cpu": idle[1], "rss": rss, "peak": peak, "play": 100 * (c1 - c0) / (t1 - t0),
                "trips": len(trips), "longest": 1000 * max(trips, default=(0.0, 0.0))[0],
                "longest_at": max(trips, default=(0.0, 0.0))[1], "stalls": sum(1 for t, _ in trips if t > STALL),
                "get": get_ms, "bus": bus_ms}
    finally:
        if probe:
            probe.stop()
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
        kavio_bus = "org.mpris.MediaPlayer2.kavio"
        players = {"kavio": ([a.kavio, playlist], None, kavio_bus), "kavio-1": ([a.kavio, single], None, None)}
        if a.audacious:
            registry = pc.audacious_registry(a.audacious, a.plugin, work)
            players["audacious"] = ([a.audacious, "-G", "-p", playlist], pc.audacious_prepare(registry),
                                    "org.mpris.MediaPlayer2.audacious")
        results = {k: [] for k in players}
        for r in range(a.rounds):
            for name, (cmd, prepare, service) in players.items():
                m = launch(cmd, a.plugin, a.play_seconds, prepare, service)
                results[name].append(m)
                trips = (f"  MPRIS {m['trips']} calls, longest {m['longest']:6.1f} ms (at {m['longest_at']:.1f} s), {m['stalls']} over 50 ms"
                         f"; Get Metadata {m['get']:.3f} ms (bus alone {m['bus']:.3f} ms)" if service else "")
                print(f"round {r + 1} {name:10s} launch to idle {m['idle']:6.2f} s  {m['cpu']:6.2f} CPU-s  "
                      f"RSS {m['rss']:6.1f} MiB  peak {m['peak']:6.1f} MiB  playing {m['play']:5.2f}%{trips}  "
                      f"(load {os.getloadavg()[0]:.1f})", flush=True)
        fields = ("idle", "cpu", "rss", "peak", "play", "longest", "get", "bus")
        med = {k: {f: statistics.median(m[f] for m in v) for f in fields} for k, v in results.items()}
        print(f"\nmedians of {a.rounds} rounds, {a.entries} entries (playing CPU in % of one core)")
        for k, v in med.items():
            print(f"  {k:10s} launch to idle {v['idle']:6.2f} s  {v['cpu']:6.2f} CPU-s  RSS {v['rss']:6.1f} MiB  "
                  f"peak {v['peak']:6.1f} MiB  playing {v['play']:5.2f}%"
                  + (f"  Get Metadata {v['get']:.3f} ms (bus alone {v['bus']:.3f} ms)" if v["get"] else ""))
        k = med["kavio"]
        print(f"kavio_rss_mib {k['rss']:.1f}  (goal <= 75 at 20k entries)")
        longest = max(m["longest"] for m in results["kavio"])
        print(f"kavio_longest_mpris_round_trip_ms {longest:.1f}  (every round; goal <= 50)")
        print(f"kavio_playing_queue_vs_one_entry {k['play'] / max(med['kavio-1']['play'], 1e-6):.2f}  (goal <= 1.10)")
        if "audacious" in med:
            aud = med["audacious"]
            print(f"kavio_idle_vs_audacious {k['idle'] / max(aud['idle'], 1e-6):.2f}  (goal <= 1.0)")
            print(f"kavio_cpu_vs_audacious {k['cpu'] / max(aud['cpu'], 1e-6):.2f}  (goal <= 1.0)")
            print(f"kavio_rss_vs_audacious {k['rss'] / max(aud['rss'], 1e-6):.2f}  (goal <= 1.0)")
            print(f"kavio_peak_vs_audacious {k['peak'] / max(aud['peak'], 1e-6):.2f}  (goal <= 1.0)")
            print(f"kavio_get_metadata_vs_audacious {k['get'] / max(aud['get'], 1e-6):.2f}  (goal <= 1.0; "
                  f"less the bus alone {(k['get'] - k['bus']) / max(aud['get'] - aud['bus'], 1e-6):.2f})")
            print(f"audacious_longest_mpris_round_trip_ms {max(m['longest'] for m in results['audacious']):.1f}")
        print(f"load average at the end: {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
