#!/usr/bin/env python3
"""Writes the narrated film's two small sound files (8-bit mono at 6000 Hz):
narration.wav, two spoken-like phrases with a pause between them, and
theme.wav, a two-second chord that the mix loops under the film."""
import math
import os
import struct
import wave

RATE = 6000
HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, samples):
    with wave.open(os.path.join(HERE, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in samples))


def narration():
    out = []
    for i in range(5 * RATE):
        t = i / RATE
        level = 0.0
        for a, b in ((0.3, 1.9), (3.3, 4.8)):
            if a <= t < b:
                # Syllables: a 4 Hz swell over a gliding voiced tone.
                level = 0.55 * (0.35 + 0.65 * abs(math.sin(math.pi * 4 * (t - a))))
        f = 140 + 30 * math.sin(2 * math.pi * 0.7 * t)
        phase = 2 * math.pi * f * t
        out.append(level * (0.6 * math.sin(phase) + 0.3 * math.sin(2 * phase) + 0.1 * math.sin(3 * phase)))
    return out


def theme():
    out = []
    for i in range(2 * RATE):
        t = i / RATE
        s = sum(math.sin(2 * math.pi * f * t) for f in (261.63, 329.63, 392.0)) / 3
        out.append(0.5 * s)
    return out


write("narration.wav", narration())
write("theme.wav", theme())
