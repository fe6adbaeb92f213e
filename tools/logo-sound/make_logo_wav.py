#!/usr/bin/env python3
"""Writes the vectorscope logo sound: a stereo signal whose X/Y picture spells "Lunavere".

The scope plots x = right - left (side, drawn 1.5 times wider) and y = left + right (mid), at a
fixed scale of 1/60 while the logo plays, and turns only a few samples of each 50 ms into dots.
So the word is traced again and again at a constant pen speed, with pen-up moves done in a
single sample (no dots along them), and the loop length is a prime number of samples so that
the scope's sampling lands on every part of the word over the four seconds.

Format: RIFF WAVE, PCM 16 bit, 2 channels, 48000 Hz, 200192 frames; the data chunk's samples
start at byte 1024 (a JUNK chunk pads the header) and a LIST/INFO chunk follows the data.

    tools/logo-sound/make_logo_wav.py [output.wav]   (default: assets/vectorscope_logo.wav)
"""
import math
import os
import struct
import sys

SAMPLE_RATE = 48000
FRAMES = 200192
DATA_OFFSET = 1024
LOOP = 2999            # samples per tracing of the word (prime)
PEAK = 0.03            # largest sample value

# Where the word lands on the scope, as fractions of the scope's width and height from its
# centre (the scope maps x_scope = 9 * (R - L) and y_scope = 6 * (L + R) at its fixed scale).
HALF_WIDTH = 0.40
SCOPE_X_GAIN = 60 * 0.1 * 1.5
SCOPE_Y_GAIN = 60 * 0.1


def arc(cx, cy, rx, ry, a0, a1, steps=24):
    """Points along an ellipse arc, angles in degrees, counter-clockwise when a1 > a0."""
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


# A single-stroke lettering. Units: x-height 0.62, cap height 1.0, baseline 0. Each letter is a
# list of strokes (polylines) plus its advance width.
X = 0.62
LETTERS = {
    "L": ([[(0.0, 1.0), (0.0, 0.0), (0.46, 0.0)]], 0.58),
    "u": ([[(0.0, X)] + arc(0.22, 0.22, 0.22, 0.22, 180, 360)[:] + [(0.44, X)],
           [(0.44, X), (0.44, 0.0)]], 0.58),
    "n": ([[(0.0, 0.0), (0.0, X)],
           [(0.0, 0.40)] + arc(0.22, 0.40, 0.22, 0.22, 180, 0) + [(0.44, 0.0)]], 0.58),
    "a": ([arc(0.22, 0.30, 0.22, 0.30, 80, 440, 40),
           [(0.46, X), (0.46, 0.0)]], 0.60),
    "v": ([[(0.0, X), (0.23, 0.0), (0.46, X)]], 0.58),
    "e": ([[(0.02, 0.32), (0.45, 0.32)] + arc(0.235, 0.32, 0.215, 0.30, 0, 315, 40)], 0.58),
    "r": ([[(0.0, 0.0), (0.0, X)],
           [(0.0, 0.34)] + arc(0.24, 0.30, 0.24, 0.30, 180, 80, 14)], 0.46),
}


def word_strokes(text):
    strokes, x = [], 0.0
    for ch in text:
        shape, advance = LETTERS[ch]
        for stroke in shape:
            strokes.append([(x + px, py) for px, py in stroke])
        x += advance
    width = x - 0.12
    return strokes, width


def trace(strokes, samples):
    """Resamples the strokes at a constant pen speed into `samples` points; the pen jumps between
    strokes within one sample."""
    lengths = []
    for stroke in strokes:
        lengths.append(sum(math.dist(a, b) for a, b in zip(stroke, stroke[1:])))
    total = sum(lengths)
    drawing = samples - len(strokes)          # one sample per stroke start
    points = []
    for stroke, length in zip(strokes, lengths):
        n = max(2, round(drawing * length / total))
        segs = list(zip(stroke, stroke[1:]))
        seg_len = [math.dist(a, b) for a, b in segs]
        for i in range(n):
            d = length * i / (n - 1)
            for (a, b), l in zip(segs, seg_len):
                if d <= l or (a, b) == segs[-1]:
                    t = 0.0 if l == 0 else min(1.0, d / l)
                    points.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
                    break
                d -= l
    # Trim or pad to exactly one loop.
    points = points[:samples]
    while len(points) < samples:
        points.append(points[-1])
    return points


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "vectorscope_logo.wav")

    strokes, width = word_strokes("Lunavere")
    loop = trace(strokes, LOOP)

    # Centre the word and scale it so that it spans +-HALF_WIDTH of the scope's width.
    scale = 2 * HALF_WIDTH / width
    cx, cy = width / 2, 0.5
    frames = []
    for i in range(FRAMES):
        px, py = loop[i % LOOP]
        xs = (px - cx) * scale                 # scope fraction of the width
        ys = (py - cy) * scale * 1.15          # same size in pixels on a 225 x 177 scope
        side = xs / SCOPE_X_GAIN               # R - L
        mid = ys / SCOPE_Y_GAIN                # L + R
        # Short fades at both ends so that the figure appears and leaves without a click.
        env = min(1.0, i / 480, (FRAMES - 1 - i) / 480)
        frames.append(((mid - side) / 2 * env, (mid + side) / 2 * env))

    peak = max(max(abs(l), abs(r)) for l, r in frames)
    gain = PEAK / peak
    pcm = bytearray()
    for l, r in frames:
        pcm += struct.pack("<hh", round(l * gain * 32767), round(r * gain * 32767))

    fmt = struct.pack("<HHIIHH", 1, 2, SAMPLE_RATE, SAMPLE_RATE * 4, 4, 16)
    header = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    junk_size = DATA_OFFSET - 12 - len(header) - 8 - 8
    junk = b"JUNK" + struct.pack("<I", junk_size) + bytes(junk_size)
    data = b"data" + struct.pack("<I", len(pcm)) + bytes(pcm)

    def info(tag, text):
        raw = text.encode("ascii") + b"\0"
        if len(raw) % 2:
            raw += b"\0"
        return tag + struct.pack("<I", len(raw)) + raw

    info_body = b"INFO" + info(b"INAM", "Lunavere vectorscope logo") \
        + info(b"ISFT", "tools/logo-sound/make_logo_wav.py") \
        + info(b"ICMT", "x = right - left, y = left + right; traced every %d samples" % LOOP)
    listchunk = b"LIST" + struct.pack("<I", len(info_body)) + info_body

    body = b"WAVE" + header + junk + data + listchunk
    riff = b"RIFF" + struct.pack("<I", len(body)) + body
    assert riff.index(b"data") + 8 == DATA_OFFSET
    # A file that cannot be written whole is an error that names it (the asset is committed).
    try:
        with open(out, "wb") as f:
            f.write(riff)
    except OSError as e:
        sys.exit("make_logo_wav: cannot write %s: %s" % (out, e.strerror or e))
    print("%s: %d bytes, %d frames, peak %.4f, data at byte %d"
          % (out, len(riff), FRAMES, peak * gain, DATA_OFFSET))


if __name__ == "__main__":
    main()
