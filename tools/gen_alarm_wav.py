#!/usr/bin/env python3
"""Writes the auction alarm's sound: a short, bright two-tone chime.

Three rising bell strokes (E6, then A6 twice), each a sine with a few soft
overtones and an exponential decay, 16-bit mono PCM at 22050 Hz, about 1.4 s.
The same bytes every run: there is no randomness and no time stamp.
"""
import argparse
import math
import struct
import wave

RATE = 22050
STROKES = [(0.00, 1318.51), (0.35, 1760.00), (0.70, 1760.00)]  # start (s), pitch (Hz)
LENGTH = 1.4
OVERTONES = [(1.0, 1.0), (2.0, 0.35), (3.0, 0.12), (4.2, 0.05)]  # ratio, weight


def samples():
    total = int(RATE * LENGTH)
    out = [0.0] * total
    for start, pitch in STROKES:
        first = int(start * RATE)
        for i in range(first, total):
            t = (i - first) / RATE
            attack = min(1.0, t / 0.004)  # no click at the stroke
            decay = math.exp(-t * 5.5)
            v = sum(w * math.sin(2 * math.pi * pitch * r * t) for r, w in OVERTONES)
            out[i] += 0.33 * attack * decay * v
    # Fade the tail out so the sound ends in silence.
    fade = int(0.05 * RATE)
    for k in range(fade):
        out[total - 1 - k] *= k / fade
    peak = max(abs(v) for v in out) or 1.0
    return [int(32767 * 0.8 * v / peak) for v in out]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with wave.open(args.out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples()))


if __name__ == "__main__":
    main()
