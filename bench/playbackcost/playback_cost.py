#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Playback cost of the real player, as ratios measured in one run.

Every launch gets its own Xvfb, D-Bus session bus and fresh home. On the
output "alsa" the home's ~/.asoundrc makes the paced null device
(tests/fixtures/pacedpcm) ALSA's default and no sound server answers; on
"pulse" a private PulseAudio server with one null sink at the file's rate
runs beside it (Kavio picks the server by itself, Audacious plays through
its PulseAudio output, the bare loop through the server's simple API).
Each player plays the same file with its default windows; after a settling
time its CPU time (all threads), its wake-ups (context switches, all
threads and the main thread alone), the X server's CPU and the sound
server's are read from /proc over the measuring window, and its RSS at the
end. The bare decode-to-the-device loop (bare_play) runs the same way, so
the figures travel between machines as ratios. Every case, output and
player takes its turn in each round (rounds interleaved); medians are
printed, then each player against the bare loop and against Audacious GTK
(its skinned interface).

Cases: mp3 (192 kb/s), flac (16-bit), ogg (Vorbis q5), opus (128 kb/s,
48 kHz), flac96 (24-bit / 96 kHz) play with every window shown (the
analyser on: the default); hidden plays the MP3 with every window
unmapped: Kavio by its own minimise button (the main window minimised,
the others hidden), Audacious's windows minimised. Minimising needs a
window manager on the X server: --wm names one to start in the hidden
case's sessions (e.g. Debian's openbox, `apt-get install --no-install-recommends openbox`,
or a script that runs it from a folder where its package was unpacked);
without one the hidden case is refused. paused and stopped play the MP3
with every window shown and then pause or stop it through the player's
MPRIS object (Pause, Stop), measured a second later: their wake-ups are
what an idle player costs; the bare loop sits these out.

usage: playback_cost.py --kavio BIN --bare BIN --plugin SO [--audacious BIN]
                        [--cases mp3,flac,ogg,opus,flac96,hidden,paused,stopped] [--outputs alsa,pulse]
                        [--format mp3|flac|ogg|opus|flac96] [--seconds 20] [--rounds 3]
                        [--settle 3] [--wm COMMAND] [--variant NAME=BIN ...] [--queue N]

--format KIND runs the one visible case of that kind of file (as --cases KIND).

Each --variant (another build of the player, or a script that sets its
environment and execs it) takes its turn in every round beside the others,
so a change is measured before/after in one run.

--queue N adds the case queue (after the others in every round): Kavio and
Audacious each play an M3U of N entries (hard links to the MP3; 1000000 for
"a 1M queue's RSS"), measured once every title is read (the player's CPU
under 5% of one core over 2 s), so their RSS shows what holding the queue
costs; the bare loop plays the file alone. Put TMPDIR on a tmpfs for a
million links.

KAVIO_COST_THREADS=1 prints each launch's busiest threads; KAVIO_COST_MAPS=1
also prints what holds each player's memory (libraries, anonymous memory,
stacks, other files; the largest libraries); KAVIO_COST_SMAPS=FOLDER saves a
copy of each launch's /proc/PID/smaps there, taken with its RSS (smaps_table.py
prints them per mapping, before beside after); KAVIO_COST_SHOTS=FOLDER saves
a screenshot of every launch there; KAVIO_COST_KEEP=1 keeps the sessions'
homes (the players' logs).
"""

import argparse
import collections
import os
import re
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


def wakeups(pid):
    """Wake-ups (the times a thread slept and was woken: its voluntary
    context switches) of every thread, and of the main thread alone."""
    total = main = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        n = 0
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        n = int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            continue
        total += n
        if task == str(pid):
            main = n
    return total, main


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


# What each kind of file is encoded with, its extension and its rate.
Media = collections.namedtuple("Media", "extension rate codec")
MEDIA = {
    "mp3": Media("mp3", 44100, ["-c:a", "libmp3lame", "-b:a", "192k"]),
    "flac": Media("flac", 44100, ["-c:a", "flac", "-sample_fmt", "s16"]),
    "ogg": Media("ogg", 44100, ["-c:a", "libvorbis", "-q:a", "5"]),
    "opus": Media("opus", 48000, ["-c:a", "libopus", "-b:a", "128k"]),
    "flac96": Media("flac", 96000, ["-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"]),
}
CODECS = {k: v.codec for k, v in MEDIA.items()}

# A case: the file it plays and whether every window is hidden meanwhile.
Case = collections.namedtuple("Case", "media hidden")
CASES = {
    "mp3": Case("mp3", False),
    "flac": Case("flac", False),
    "ogg": Case("ogg", False),
    "opus": Case("opus", False),
    "flac96": Case("flac96", False),
    "hidden": Case("mp3", True),
    "paused": Case("mp3", False),
    "stopped": Case("mp3", False),
}
# The cases that send the playing player an MPRIS command before measuring.
COMMANDS = {"paused": "Pause", "stopped": "Stop"}
MPRIS_NAMES = {"audacious": "org.mpris.MediaPlayer2.audacious"}  # Kavio's: org.mpris.MediaPlayer2.kavio


def mpris_command(service, method):
    """What `hide` does in measure() for paused and stopped: the player's
    MPRIS method, through gdbus on the session's bus."""
    def act(env, pid):
        subprocess.run(["gdbus", "call", "--session", "--dest", service, "--object-path", "/org/mpris/MediaPlayer2",
                        "--method", f"org.mpris.MediaPlayer2.Player.{method}"], env=env, check=True,
                       stdout=subprocess.DEVNULL, timeout=30)
    act.keeps_windows = True
    return act
QUEUE = "queue"  # the case --queue N adds: the MP3 in a queue of N entries
OUTPUTS = ("alsa", "pulse")


def make_media(folder, seconds, kind):
    m = MEDIA[kind]
    path = os.path.join(folder, f"music-{kind}.{m.extension}")
    # Pink noise under a chord: a spectrum that moves, the bit rate of a real file.
    lavfi = (f"anoisesrc=color=pink:amplitude=0.25:duration={seconds}:sample_rate={m.rate},"
             f"volume=0.7[n];sine=f=220:d={seconds}:sample_rate={m.rate}[a];"
             f"sine=f=330:d={seconds}:sample_rate={m.rate}[b];[n][a][b]amix=inputs=3")
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-filter_complex", lavfi,
                    "-ac", "2", "-ar", str(m.rate)] + m.codec + [path], check=True)
    return path


def start_pulse(folder, rate):
    """A PulseAudio server of the session's own with one null sink; returns
    (process, environment for its clients)."""
    os.makedirs(os.path.join(folder, "home"), exist_ok=True)
    os.chmod(folder, 0o700)
    socket = os.path.join(folder, "native")
    env = {"HOME": os.path.join(folder, "home"), "XDG_RUNTIME_DIR": folder,
           "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent", "PATH": os.environ.get("PATH", "/usr/bin")}
    server = subprocess.Popen(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                               "--disallow-module-loading=no", "--log-level=error", "-L",
                               f"module-native-protocol-unix socket={socket}", "-L",
                               f"module-null-sink sink_name=benchnull rate={rate}"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    client = {"PULSE_SERVER": "unix:" + socket, "PULSE_CLIENTCONFIG": os.path.join(folder, "client.conf")}
    with open(client["PULSE_CLIENTCONFIG"], "w") as f:
        f.write("autospawn = no\n")
    for _ in range(100):
        if subprocess.run(["pactl", "info"], env=dict(env, **client), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return server, client
        if server.poll() is not None:
            break
        time.sleep(0.1)
    server.kill()
    server.wait()
    raise RuntimeError("the private PulseAudio server did not start")


class Session:
    """Own X server, bus and home for one launch; on the output "pulse" a
    sound server of its own, with `wm` a window manager."""

    def __init__(self, plugin, output="alsa", rate=44100, wm=None):
        self.home = tempfile.mkdtemp(prefix="kavio-cost-")
        run = os.path.join(self.home, "run")
        os.makedirs(run, mode=0o700)
        with open(os.path.join(self.home, ".asoundrc"), "w") as f:
            f.write(f'pcm_type.kavionull {{ lib "{plugin}" }}\n'
                    'pcm.!default { type kavionull }\nctl.!default { type hw card 0 }\n')
        self.pulse = self.wm = None
        self.bus_pid = None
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
        self.env.pop("WAYLAND_DISPLAY", None)
        try:
            if output == "pulse":
                self.pulse, client = start_pulse(os.path.join(self.home, "pulse"), rate)
                self.env.update(client)
            else:
                # No sound server answers (none is started on demand either):
                # ALSA's default, the paced device, is what plays.
                self.env.pop("PULSE_SERVER", None)
                conf = os.path.join(self.home, "pulse-client.conf")
                with open(conf, "w") as f:
                    f.write("autospawn = no\n")
                self.env["PULSE_CLIENTCONFIG"] = conf
            bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                                 env=self.env, capture_output=True, text=True, check=True).stdout.split()
            self.env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
            self.bus_pid = int(bus[1])
            if wm:
                self.wm = subprocess.Popen(wm, shell=True, env=self.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, start_new_session=True)
                time.sleep(1)
                if self.wm.poll() is not None:
                    raise RuntimeError(f"the window manager {wm!r} ended at once")
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.bus_pid:
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for p in (self.wm, self.pulse):
            if p and p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM) if p is self.wm else p.terminate()
                except ProcessLookupError:
                    pass
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.xvfb.terminate()
        self.xvfb.wait()
        if not os.environ.get("KAVIO_COST_KEEP"):
            shutil.rmtree(self.home, ignore_errors=True)


def shown_windows(env, pid):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "."], env=env,
                         capture_output=True, text=True).stdout.split()
    return out


def window_name(env, window):
    return subprocess.run(["xdotool", "getwindowname", window], env=env, capture_output=True,
                          text=True).stdout.strip()


def hide_kavio(env, pid):
    """Kavio's minimise button (the main window's title bar, 244,3 9x9 at
    single size): the main window minimised, the others hidden."""
    for window in shown_windows(env, pid):
        if re.search(r"(^| - )Kavio$", window_name(env, window)):
            subprocess.run(["xdotool", "mousemove", "--window", window, "248", "7", "click", "1"], env=env,
                           check=True)
            return
    raise RuntimeError("Kavio's main window is not on screen")


def hide_by_window_manager(env, pid):
    for window in shown_windows(env, pid):
        subprocess.run(["xdotool", "windowminimize", window], env=env)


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


def end_player(p, grace=5):
    """SIGTERM, then SIGKILL if the player hasn't ended after `grace` seconds."""
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(grace)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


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


def measure(command, plugin, seconds, settle, prepare=None, output="alsa", rate=44100, wm=None, hide=None,
            until_idle=False):
    """One launch: CPU in % of one core of the player, the X server and the
    sound server, wake-ups a second (all threads, main thread), RSS in MiB.
    `until_idle`: measured once the player has settled and gone idle."""
    s = Session(plugin, output, rate, wm)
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
        if hide:
            hide(s.env, p.pid)
            time.sleep(1)
            left = [] if getattr(hide, "keeps_windows", False) else shown_windows(s.env, p.pid)
            if left:
                raise RuntimeError(f"{command[0]}: windows still on screen after hiding: "
                                   + ", ".join(window_name(s.env, w) for w in left))
        if p.poll() is not None:
            log.close()
            with open(os.path.join(s.home, "player.log")) as f:
                raise RuntimeError(f"{command[0]} ended early:\n{f.read()[-2000:]}")
        server_pid = s.pulse.pid if s.pulse else None
        c0, x0, t0 = cpu_seconds(p.pid), cpu_seconds(s.xvfb.pid), time.monotonic()
        a0 = cpu_seconds(server_pid) if server_pid else 0
        w0 = wakeups(p.pid)
        th0 = thread_seconds(p.pid)
        time.sleep(seconds)
        c1, x1, t1 = cpu_seconds(p.pid), cpu_seconds(s.xvfb.pid), time.monotonic()
        a1 = cpu_seconds(server_pid) if server_pid else 0
        w1 = wakeups(p.pid)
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
        smaps = os.environ.get("KAVIO_COST_SMAPS")  # a folder: a copy of each launch's smaps lands there
        if smaps:
            name = command[0].strip("/").replace("/", "_") + f"-{int(time.time() * 1000)}.smaps"
            shutil.copyfile(f"/proc/{p.pid}/smaps", os.path.join(smaps, name))
        alive = p.poll() is None
        shots = os.environ.get("KAVIO_COST_SHOTS")  # a folder: a screenshot of each launch lands there
        if shots:
            name = os.path.basename(command[0]) + f"-{int(time.time() * 1000)}.png"
            subprocess.run(["import", "-window", "root", os.path.join(shots, name)], env=s.env)
        end_player(p)
        if not alive:
            raise RuntimeError(f"{command[0]} ended while measured")
        wall = t1 - t0
        return {"cpu": 100 * (c1 - c0) / wall, "x": 100 * (x1 - x0) / wall, "server": 100 * (a1 - a0) / wall,
                "wake": (w1[0] - w0[0]) / wall, "main": (w1[1] - w0[1]) / wall, "rss": rss}
    finally:
        s.close()


def audacious_registry(audacious, plugin, folder, output=None):
    """Audacious's plug-in registry with the skinned (Winamp classic, GTK)
    interface chosen and, when `output` names one ("alsa", "pulse"), that
    output: made by one run in a session of its own, then edited."""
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
    chosen = {"skins.so": "1", "gtkui.so": "0"}
    if output:
        wanted = {"alsa": "alsa.so", "pulse": "pulse_audio.so"}[output]
    current = None
    for i, line in enumerate(lines):
        kind = line.split(" ", 1)[0]
        if kind in ("iface", "output"):
            current = (kind, os.path.basename(line.split(" ", 1)[1]))
        elif kind in ("general", "input", "effect", "vis", "transport", "playlist"):
            current = None
        elif line.startswith("enabled ") and current:
            if current[0] == "iface" and current[1] in chosen:
                lines[i] = "enabled " + chosen[current[1]]
            elif current[0] == "output" and output:
                lines[i] = "enabled " + ("1" if current[1] == wanted else "0")
    path = os.path.join(folder, f"plugin-registry-{output or 'found'}")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    return path


def audacious_prepare(registry):
    def prepare(home):
        folder = os.path.join(home, ".config", "audacious")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(registry, os.path.join(folder, "plugin-registry"))
    return prepare


GOALS = "visible kavio/bare <= 2.0, hidden <= 1.1; CPU kavio/audacious <= 0.8; X <= 0.5; RSS <= audacious, <= 60 MiB"


def report(results, cases, outputs, players, rounds, seconds):
    fields = ("cpu", "x", "server", "wake", "main", "rss")
    print(f"\nmedians of {rounds} rounds, {seconds} s each (CPU in % of one core, wake-ups a second)")
    print(f"{'case':14s} {'player':10s} {'cpu':>6s} {'X':>6s} {'server':>7s} {'wake':>6s} {'main':>6s} {'rss':>6s}")
    med = {}
    for case in cases:
        for output in outputs:
            key = f"{case}/{output}"
            for name in players:
                runs = results.get((key, name))
                if not runs:
                    continue
                m = med[(key, name)] = {f: statistics.median(r[f] for r in runs) for f in fields}
                print(f"{key:14s} {name:10s} {m['cpu']:6.2f} {m['x']:6.2f} {m['server']:7.2f} {m['wake']:6.1f} "
                      f"{m['main']:6.1f} {m['rss']:6.1f}")
    print(f"\nratios (goals: {GOALS})")
    print(f"{'case':14s} {'player':10s} {'/bare':>6s} {'/aud':>6s} {'X/aud':>6s} {'rss':>6s} {'rss/aud':>7s} "
          f"{'wake/aud':>8s}")
    for case in cases:
        for output in outputs:
            key = f"{case}/{output}"
            bare = med.get((key, "bare"))
            aud = med.get((key, "audacious"))
            for name in players:
                m = med.get((key, name))
                if not m or name in ("bare", "audacious"):
                    continue

                def ratio(a, b):
                    return f"{a / b:6.2f}" if b and b > 1e-6 else f"{'-':>6s}"
                print(f"{key:14s} {name:10s} {ratio(m['cpu'], bare and bare['cpu'])} "
                      f"{ratio(m['cpu'], aud and aud['cpu'])} {ratio(m['x'], aud and aud['x'])} {m['rss']:6.1f} "
                      f"{ratio(m['rss'], aud and aud['rss']):>7s} {ratio(m['wake'], aud and aud['wake']):>8s}")
            if aud and bare:
                print(f"{key:14s} {'audacious':10s} {aud['cpu'] / max(bare['cpu'], 1e-6):6.2f}")
    return med


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kavio", required=True)
    ap.add_argument("--bare", required=True)
    ap.add_argument("--plugin", required=True)
    ap.add_argument("--audacious", default=shutil.which("audacious"))
    ap.add_argument("--cases", default="mp3,flac,ogg,opus,flac96,hidden")
    ap.add_argument("--outputs", default=",".join(OUTPUTS))
    ap.add_argument("--format", choices=sorted(MEDIA), help="the one visible case of this file kind (as --cases)")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--settle", type=float, default=3)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--wm", help="a window manager's command, started in the hidden case's sessions")
    ap.add_argument("--variant", action="append", default=[], metavar="NAME=BIN")
    ap.add_argument("--queue", type=int, default=0, metavar="N", help="add the case of an N-entry queue's RSS")
    a = ap.parse_args()
    a.kavio, a.bare, a.plugin = (os.path.abspath(p) for p in (a.kavio, a.bare, a.plugin))
    cases = [a.format] if a.format else [c for c in a.cases.split(",") if c]
    outputs = [o for o in a.outputs.split(",") if o]
    for c in cases:
        if c not in CASES:
            ap.error(f"no case {c!r} (cases: {', '.join(CASES)})")
    for o in outputs:
        if o not in OUTPUTS:
            ap.error(f"no output {o!r} (outputs: {', '.join(OUTPUTS)})")
    if a.queue > 0:
        CASES[QUEUE] = Case("mp3", False)
        cases.append(QUEUE)
    if any(CASES[c].hidden for c in cases) and not a.wm:
        ap.error("the hidden case minimises windows, which needs a window manager: --wm COMMAND")
    kavios = {"kavio": a.kavio}
    for v in a.variant:
        name, _, binary = v.partition("=")
        if not name or not binary or name in kavios or name in ("bare", "audacious"):
            ap.error(f"--variant wants a new NAME=BIN, not {v!r}")
        kavios[name] = os.path.abspath(binary)
    players = ["bare"] + list(kavios) + (["audacious"] if a.audacious else [])
    work = tempfile.mkdtemp(prefix="kavio-cost-media-")
    try:
        length = int(a.seconds + a.settle + 15)
        media = {k: make_media(work, length, k) for k in sorted({CASES[c].media for c in cases})}
        registries = {o: audacious_registry(a.audacious, a.plugin, work, o) for o in outputs} if a.audacious else {}
        playlist = make_queue(work, media["mp3"], a.queue) if a.queue > 0 else None
        results = {}
        for r in range(a.rounds):
            for case in cases:
                c = CASES[case]
                file, rate = media[c.media], MEDIA[c.media].rate
                for output in outputs:
                    key = f"{case}/{output}"
                    queued = case == QUEUE
                    played = playlist if queued else file
                    for name in players:
                        prepare = hide = None
                        if case in COMMANDS:
                            if name == "bare":
                                continue
                            hide = mpris_command(MPRIS_NAMES.get(name, "org.mpris.MediaPlayer2.kavio"),
                                                 COMMANDS[case])
                        if name == "bare":
                            cmd = [a.bare] + (["--pulse"] if output == "pulse" else []) + [file]
                        elif name == "audacious":
                            cmd = [a.audacious, "-G", "-p", played]
                            prepare = audacious_prepare(registries[output])
                            hide = hide_by_window_manager if c.hidden else hide
                        else:
                            cmd = [kavios[name], played]
                            hide = hide_kavio if c.hidden else hide
                        m = measure(cmd, a.plugin, a.seconds, a.settle, prepare, output, rate,
                                    a.wm if c.hidden else None, hide, queued and name != "bare")
                        results.setdefault((key, name), []).append(m)
                        print(f"round {r + 1} {key:14s} {name:10s} cpu {m['cpu']:6.2f}%  X {m['x']:5.2f}%  "
                              f"server {m['server']:5.2f}%  wake {m['wake']:6.1f}/s (main {m['main']:5.1f})  "
                              f"rss {m['rss']:6.1f} MiB", flush=True)
        report(results, cases, outputs, players, a.rounds, a.seconds)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
