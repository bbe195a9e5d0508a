#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Playback cost of the real player, as ratios measured in one run.

Every launch gets its own Xvfb, D-Bus session bus and fresh home whose
~/.asoundrc makes the paced null device (tests/fixtures/pacedpcm) ALSA's default.
Each player plays the same file (a 192 kb/s MP3, or FLAC, Ogg Vorbis or
Opus with --format) with its default windows; after a settling time its CPU time (all
threads) and the X server's are read from /proc over the measuring window,
and its RSS at the end. The bare
decode-to-the-device loop (bare_play) runs the same way, so the figures
travel between machines as ratios. Players take turns, rounds interleaved,
medians printed.

usage: playback_cost.py --kavio BIN --bare BIN --plugin SO [--audacious BIN]
                        [--seconds 20] [--rounds 3] [--settle 3] [--format mp3|flac|ogg|opus]
                        [--variant NAME=BIN ...] [--queue N]

Each --variant (another build of the player, or a script that sets its
environment and execs it) takes its turn in every round beside the others,
so a change is measured before/after in one run.

--queue N adds a case to every round: Kavio and Audacious each play an M3U
of N entries (hard links to the same file; 1000000 for "a 1M queue's RSS"),
measured once every title is read (the player's CPU under 5% of one core
over 2 s), so their RSS shows what holding the queue costs. Put TMPDIR on a
tmpfs for a million links.

KAVIO_COST_MAPS=1 also prints what holds each player's memory (libraries,
anonymous memory, stacks, other files; the largest libraries).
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

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """CPU time of every thread of a process, in seconds (nanosecond counters)."""
    total = 0
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass  # a thread that just ended
    except FileNotFoundError:
        pass
    if total:
        return total / 1e9
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime


def thread_seconds(pid):
    """CPU seconds per thread name."""
    out = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                out[name] = out.get(name, 0) + int(f.read().split()[0]) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            pass
    return out


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def memory_map(pid):
    """RSS in MiB by what holds it: shared libraries (and how many are
    mapped), the heap and other anonymous memory, thread stacks, other
    files; from /proc/PID/smaps."""
    parts = {"libraries": 0, "anonymous": 0, "stacks": 0, "other files": 0}
    libs = {}
    name = ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split()
            if not head:
                continue
            if "-" in head[0] and len(head) >= 5 and not head[0].endswith(":"):
                name = head[5] if len(head) > 5 else ""
            elif head[0] == "Rss:":
                kib = int(head[1])
                if ".so" in os.path.basename(name):
                    parts["libraries"] += kib
                    libs[name] = libs.get(name, 0) + kib
                elif name.startswith("[stack"):
                    parts["stacks"] += kib
                elif name == "" or name.startswith("["):
                    parts["anonymous"] += kib
                else:
                    parts["other files"] += kib
    top = sorted(((v, os.path.basename(k)) for k, v in libs.items()), reverse=True)[:8]
    return {k: v / 1024.0 for k, v in parts.items()}, len(libs), [(n, v / 1024.0) for v, n in top]


# What each format is encoded with: a 192 kb/s MP3, 16-bit FLAC, Ogg Vorbis
# of quality 5 (about 160 kb/s) or 128 kb/s Opus.
CODECS = {"mp3": ["-c:a", "libmp3lame", "-b:a", "192k"], "flac": ["-c:a", "flac", "-sample_fmt", "s16"],
          "ogg": ["-c:a", "libvorbis", "-q:a", "5"], "opus": ["-c:a", "libopus", "-b:a", "128k", "-ar", "48000"]}


def make_media(folder, seconds, kind):
    path = os.path.join(folder, "music." + kind)
    # Pink noise under a chord: a spectrum that moves, the bit rate of a real file.
    lavfi = (f"anoisesrc=color=pink:amplitude=0.25:duration={seconds}:sample_rate=44100,"
             f"volume=0.7[n];sine=f=220:d={seconds}[a];sine=f=330:d={seconds}[b];"
             f"[n][a][b]amix=inputs=3")
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-filter_complex", lavfi,
                    "-ac", "2"] + CODECS[kind] + [path], check=True)
    return path


class Session:
    """Own X server, bus and home for one launch."""

    def __init__(self, plugin):
        self.home = tempfile.mkdtemp(prefix="kavio-cost-")
        run = os.path.join(self.home, "run")
        os.makedirs(run, mode=0o700)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write(f'pcm_type.kavionull {{ lib "{plugin}" }}\n'
                    'pcm.!default { type kavionull }\nctl.!default { type hw card 0 }\n')
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten",
                                      "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                break
            display += chunk
        os.close(r)
        self.env = dict(os.environ)
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/.config", XDG_DATA_HOME=f"{self.home}/.local/share",
                        XDG_CACHE_HOME=f"{self.home}/.cache", XDG_RUNTIME_DIR=run, DISPLAY=":" + display.decode().strip(),
                        QT_QPA_PLATFORM="xcb")
        self.env.pop("KAVIO_AUDIO_DEVICE", None)
        # No sound server of the desktop's: ALSA's default (the paced device) is what plays.
        self.env.pop("PULSE_SERVER", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=self.env, capture_output=True, text=True, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        self.bus_pid = int(bus[1])

    def close(self):
        for pid in (self.bus_pid,):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self.xvfb.terminate()
        self.xvfb.wait()
        if not os.environ.get("KAVIO_COST_KEEP"):
            shutil.rmtree(self.home, ignore_errors=True)


# A file takes at most some 65,000 links: one copy of the file per this many entries.
LINKS_PER_COPY = 50000


def make_queue(folder, media, n):
    """An M3U of n hard links to `media` (and copies of it where one file
    would take too many links)."""
    queue = os.path.join(folder, "queue")
    os.makedirs(queue)
    sources = [media]
    for i in range(1, (n - 1) // LINKS_PER_COPY + 1):
        sources.append(os.path.join(queue, f"copy{i}" + os.path.splitext(media)[1]))
        shutil.copyfile(media, sources[-1])
    lines = ["#EXTM3U"]
    for i in range(n):
        link = os.path.join(queue, f"track {i}" + os.path.splitext(media)[1])
        os.link(sources[i // LINKS_PER_COPY], link)
        lines.append(link)
    playlist = os.path.join(folder, "queue.m3u")
    with open(playlist, "w") as f:
        f.write("\n".join(lines) + "\n")
    return playlist


def wait_until_idle(p, give_up=300.0, window=2.0, share=0.05):
    """Until the process's CPU stays under `share` of one core over `window` seconds."""
    start = time.monotonic()
    samples = []
    while time.monotonic() - start < give_up:
        if p.poll() is not None:
            return
        now, cpu = time.monotonic(), cpu_seconds(p.pid)
        samples.append((now, cpu))
        for t0, c0 in reversed(samples):
            if now - t0 >= window:
                if (cpu - c0) / (now - t0) < share:
                    return
                break
        time.sleep(0.05)


def measure(command, plugin, seconds, settle, prepare=None, until_idle=False):
    s = Session(plugin)
    try:
        if prepare:
            prepare(s.home)
        log = open(os.path.join(s.home, "player.log"), "w")
        if os.environ.get("KAVIO_COST_KEEP"):
            print("session home:", s.home, flush=True)
        p = subprocess.Popen(command, env=s.env, stdout=log, stderr=subprocess.STDOUT, cwd=s.home)
        time.sleep(settle)
        if until_idle:
            wait_until_idle(p)
        if p.poll() is not None:
            log.close()
            with open(os.path.join(s.home, "player.log")) as f:
                raise RuntimeError(f"{command[0]} ended early:\n{f.read()[-2000:]}")
        c0, x0, t0 = cpu_seconds(p.pid), cpu_seconds(s.xvfb.pid), time.monotonic()
        th0 = thread_seconds(p.pid)
        time.sleep(seconds)
        c1, x1, t1 = cpu_seconds(p.pid), cpu_seconds(s.xvfb.pid), time.monotonic()
        if os.environ.get("KAVIO_COST_THREADS"):
            th1 = thread_seconds(p.pid)
            busy = sorted(((th1[k] - th0.get(k, 0), k) for k in th1), reverse=True)[:6]
            print("   threads:", ", ".join(f"{k} {100 * v / (t1 - t0):.2f}%" for v, k in busy), flush=True)
        rss = rss_mib(p.pid)
        if os.environ.get("KAVIO_COST_MAPS"):
            parts, count, top = memory_map(p.pid)
            print(f"   memory of {os.path.basename(command[0])}:",
                  ", ".join(f"{k} {v:.1f}" for k, v in parts.items()), f"MiB; {count} libraries mapped", flush=True)
            print("   largest libraries:", ", ".join(f"{n} {v:.1f}" for n, v in top), flush=True)
        alive = p.poll() is None
        shots = os.environ.get("KAVIO_COST_SHOTS")  # a folder: a screenshot of each launch lands there
        if shots:
            name = os.path.basename(command[0]) + f"-{int(time.time() * 1000)}.png"
            subprocess.run(["import", "-window", "root", os.path.join(shots, name)], env=s.env)
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        if not alive:
            raise RuntimeError(f"{command[0]} ended while measured")
        wall = t1 - t0
        return {"cpu": 100 * (c1 - c0) / wall, "x": 100 * (x1 - x0) / wall, "rss": rss}
    finally:
        s.close()


def audacious_registry(audacious, plugin, folder):
    """Audacious's plug-in registry with the skinned (Winamp classic, GTK)
    interface chosen: made by one run in a session of its own, then edited."""
    s = Session(plugin)
    try:
        p = subprocess.Popen([audacious, "-G"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(4)
        subprocess.run(["audtool", "shutdown"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
        with open(os.path.join(s.home, ".config", "audacious", "plugin-registry")) as f:
            lines = f.read().split("\n")
    finally:
        s.close()
    current = None
    for i, line in enumerate(lines):
        if line.startswith("iface "):
            current = os.path.basename(line.split(" ", 1)[1])
        elif line.split(" ", 1)[0] in ("general", "output", "input", "effect", "vis", "transport", "playlist"):
            current = None
        elif line.startswith("enabled ") and current in ("gtkui.so", "skins.so"):
            lines[i] = "enabled " + ("1" if current == "skins.so" else "0")
    path = os.path.join(folder, "plugin-registry")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    return path


def audacious_prepare(registry):
    def prepare(home):
        folder = os.path.join(home, ".config", "audacious")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(registry, os.path.join(folder, "plugin-registry"))
    return prepare


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kavio", required=True)
    ap.add_argument("--bare", required=True)
    ap.add_argument("--plugin", required=True)
    ap.add_argument("--audacious", default=shutil.which("audacious"))
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--settle", type=float, default=3)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--format", choices=sorted(CODECS), default="mp3")
    ap.add_argument("--variant", action="append", default=[], metavar="NAME=BIN")
    ap.add_argument("--queue", type=int, default=0, metavar="N", help="add the case of an N-entry queue's RSS")
    a = ap.parse_args()
    a.kavio, a.bare, a.plugin = (os.path.abspath(p) for p in (a.kavio, a.bare, a.plugin))
    work = tempfile.mkdtemp(prefix="kavio-cost-media-")
    try:
        media = make_media(work, int(a.seconds + a.settle + 15), a.format)
        players = {"bare": ([a.bare, media], None), "kavio": ([a.kavio, media], None)}
        queued = set()
        if a.queue > 0:
            playlist = make_queue(work, media, a.queue)
            players["kavio-queue"] = ([a.kavio, playlist], None)
            queued.add("kavio-queue")
        for v in a.variant:
            name, _, binary = v.partition("=")
            if not name or not binary or name in players or name == "audacious":
                ap.error(f"--variant wants a new NAME=BIN, not {v!r}")
            players[name] = ([os.path.abspath(binary), media], None)
        if a.audacious:
            registry = audacious_registry(a.audacious, a.plugin, work)
            players["audacious"] = ([a.audacious, "-G", "-p", media], audacious_prepare(registry))
            if a.queue > 0:
                players["audacious-queue"] = ([a.audacious, "-G", "-p", playlist], audacious_prepare(registry))
                queued.add("audacious-queue")
        results = {k: [] for k in players}
        for r in range(a.rounds):
            for name, (cmd, prepare) in players.items():
                m = measure(cmd, a.plugin, a.seconds, a.settle, prepare, name in queued)
                results[name].append(m)
                print(f"round {r + 1} {name:10s} cpu {m['cpu']:6.2f}%  X {m['x']:5.2f}%  rss {m['rss']:6.1f} MiB",
                      flush=True)
        med = {k: {f: statistics.median(m[f] for m in v) for f in ("cpu", "x", "rss")} for k, v in results.items()}
        print("\n" + a.format, "medians of", a.rounds, "rounds,", a.seconds, "s each (CPU in % of one core)")
        for k, v in med.items():
            print(f"  {k:10s} cpu {v['cpu']:6.2f}%  X {v['x']:5.2f}%  rss {v['rss']:6.1f} MiB")
        bare = max(med["bare"]["cpu"], 1e-6)
        print(f"kavio_cpu_vs_bare {med['kavio']['cpu'] / bare:.2f}")
        if "audacious" in med:
            aud = med["audacious"]
            print(f"audacious_cpu_vs_bare {aud['cpu'] / bare:.2f}")
            print(f"kavio_cpu_vs_audacious {med['kavio']['cpu'] / max(aud['cpu'], 1e-6):.2f}  (goal <= 0.8)")
            print(f"kavio_x_vs_audacious {med['kavio']['x'] / max(aud['x'], 1e-6):.2f}  (goal <= 1.0)")
            print(f"kavio_rss_vs_audacious {med['kavio']['rss'] / max(aud['rss'], 1e-6):.2f}")
            for v in a.variant:
                name = v.partition("=")[0]
                print(f"{name}_cpu_vs_audacious {med[name]['cpu'] / max(aud['cpu'], 1e-6):.2f}  "
                      f"X {med[name]['x'] / max(aud['x'], 1e-6):.2f}  rss {med[name]['rss']:.1f} MiB")
        print(f"kavio_rss_mib {med['kavio']['rss']:.1f}  (goal <= 60)")
        if a.queue > 0:
            q = med["kavio-queue"]["rss"]
            print(f"kavio_queue_{a.queue}_rss_mib {q:.1f}  (kavio / bare loop {q / max(med['bare']['rss'], 1e-6):.2f})")
            if "audacious-queue" in med:
                print(f"kavio_queue_{a.queue}_rss_vs_audacious {q / max(med['audacious-queue']['rss'], 1e-6):.2f}  "
                      f"(audacious {med['audacious-queue']['rss']:.1f} MiB; goal <= 1.0)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
