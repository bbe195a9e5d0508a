#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Synthesises Kavio's demo track and encodes it to MP3 with the ffmpeg tool.

The piece is our own: a I-vi-IV-V progression in C major (C, Am, F, G), one
bar of 1.5 s each, played through and then again up to the F, as a plucked
arpeggio over a soft pad and a bass note, then a final C chord that rings out. Every note is a sine with
a few overtones and an exponential decay, panned a little left or right,
so the result is a real stereo MP3 of 13 s at 44.1 kHz.

Usage: make-demo-track.py OUTPUT.mp3 [--ffmpeg PATH]
"""
import argparse
import os
import subprocess
import sys
import tempfile

RATE = 44100
BAR = 1.5             # seconds per chord
STEP = BAR / 8        # an eighth note of the arpeggio
LENGTH = 13.0         # seconds in the finished track

# MIDI note numbers: the chord tones from the bass up.
CHORDS = [
    (48, [60, 64, 67, 72]),  # C
    (45, [57, 60, 64, 69]),  # Am
    (41, [57, 60, 65, 69]),  # F
    (43, [55, 59, 62, 67]),  # G
]
# Which chord tone each eighth note plays.
PATTERN = [0, 1, 2, 3, 2, 1, 2, 1]


def freq(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def voice(f, decay, gain, pan, length):
    """An aevalsrc source: a decaying tone with two overtones, panned."""
    tone = (f"({gain:.4f}*exp(-{decay:.3f}*t)*(1-exp(-200*t))*"
            f"(sin(2*PI*{f:.4f}*t)+0.35*sin(4*PI*{f:.4f}*t)+0.12*sin(6*PI*{f:.4f}*t)))")
    left = (1 - pan) / 2
    right = (1 + pan) / 2
    return (f"aevalsrc=exprs='{left:.3f}*{tone}|{right:.3f}*{tone}'"
            f":s={RATE}:d={length:.3f}:c=stereo")


def notes():
    """(start seconds, MIDI note, decay, gain, pan, length) of every note."""
    out = []
    bars = len(CHORDS) * 2 - 1  # the last bar is the closing chord
    for b in range(bars):
        bass, tones = CHORDS[b % len(CHORDS)]
        start = b * BAR
        out.append((start, bass, 1.2, 0.22, 0.0, BAR + 0.5))
        for t in tones[:3]:
            out.append((start, t, 0.9, 0.05, 0.0, BAR + 0.5))
        for i, idx in enumerate(PATTERN):
            pan = -0.4 if i % 2 == 0 else 0.4
            out.append((start + i * STEP, tones[idx] + 12, 4.0, 0.10, pan, 1.2))
    end = bars * BAR
    bass, tones = CHORDS[0]
    out.append((end, bass, 0.8, 0.22, 0.0, LENGTH - end))
    for i, t in enumerate(tones):
        out.append((end + i * 0.06, t, 0.8, 0.07, (i - 1.5) / 3, LENGTH - end - i * 0.06))
    return out


def filter_graph():
    chains = []
    labels = []
    for n, (start, note, decay, gain, pan, length) in enumerate(notes()):
        delay = int(round(start * 1000))
        chains.append(f"{voice(freq(note), decay, gain, pan, length)},"
                      f"adelay=delays={delay}|{delay}[n{n}]")
        labels.append(f"[n{n}]")
    mix = (f"{''.join(labels)}amix=inputs={len(labels)}:normalize=0:duration=longest,"
           f"atrim=0:{LENGTH},afade=t=out:st={LENGTH - 1.5}:d=1.5,"
           f"volume=2.0,alimiter=limit=0.9[out]")
    return ";\n".join(chains + [mix])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--ffmpeg", default="ffmpeg")
    args = parser.parse_args()

    # The graph is long, so it goes to ffmpeg as a script file. The output is
    # written beside the target and renamed, so a failed run never leaves a
    # truncated track behind that a later build would take for finished.
    out_dir = os.path.dirname(os.path.abspath(args.output))
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=out_dir) as tmp:
        graph = os.path.join(tmp, "graph.txt")
        with open(graph, "w", encoding="utf-8") as f:
            f.write(filter_graph())
        partial = os.path.join(tmp, "demo.mp3")
        cmd = [args.ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
               "-filter_complex_script", graph, "-map", "[out]",
               "-ar", str(RATE), "-ac", "2",
               "-c:a", "libmp3lame", "-b:a", "160k",
               "-map_metadata", "-1", "-id3v2_version", "3",
               "-metadata", "title=Kavio Demo", "-metadata", "artist=Kavio",
               "-fflags", "+bitexact", "-flags:a", "+bitexact",
               partial]
        result = subprocess.run(cmd)
        if result.returncode != 0:
            print("make-demo-track: ffmpeg failed", file=sys.stderr)
            return 1
        os.replace(partial, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
