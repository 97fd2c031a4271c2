#!/usr/bin/env python3
"""How far apart two renders are: the RMS and the peak of their difference in dBFS, over every channel.

    scripts/compare-renders.py BEFORE.wav AFTER.wav

Both files are 32-bit float WAVs from `ondrel-render --bits 32f` of the same length and format. An optimisation
that may change the sound only far below hearing is checked with it against a render from before the change.
Needs nothing beyond the standard library.
"""
import array
import math
import struct
import sys


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:  # extensible: the real format is the first two bytes of the sub-format GUID
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            samples = array.array("f")
            samples.frombytes(body[: len(body) // 4 * 4])
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 3 or fmt[3] != 32:
        sys.exit(f"{path}: not a 32-bit float WAV (render with --bits 32f)")
    if sys.byteorder != "little":
        samples.byteswap()
    return fmt, samples


def decibels(value):
    return 20.0 * math.log10(value) if value > 0.0 else float("-inf")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    (fmt_a, a), (fmt_b, b) = read_float_wav(sys.argv[1]), read_float_wav(sys.argv[2])
    if fmt_a != fmt_b or len(a) != len(b):
        sys.exit("the renders differ in format or length")
    squares, peak, signal = 0.0, 0.0, 0.0
    for x, y in zip(a, b):
        d = y - x
        squares += d * d
        signal += x * x
        peak = max(peak, abs(d))
    n = max(1, len(a))
    print(f"signal RMS {decibels(math.sqrt(signal / n)):8.1f} dBFS")
    print(f"difference RMS {decibels(math.sqrt(squares / n)):8.1f} dBFS, peak {decibels(peak):8.1f} dBFS")


if __name__ == "__main__":
    main()
