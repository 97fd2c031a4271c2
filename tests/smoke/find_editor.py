#!/usr/bin/env python3
"""Finds the editor inside a screenshot of the application's window: the bounding box of the editor's own
background colour (0x1a1a2e), which its four corners show and nothing outside it uses.

Usage: find_editor.py WINDOW.ppm  ->  prints "x y width height" in the screenshot's pixels."""
import sys

BACKGROUND = bytes((0x1A, 0x1A, 0x2E))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit("not an 8-bit binary PPM")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def main():
    width, height, pixels = read_ppm(sys.argv[1])
    xs, ys = [], []
    for y in range(height):
        row = pixels[3 * width * y: 3 * width * (y + 1)]
        first = row.find(BACKGROUND)
        while first != -1 and first % 3 != 0:
            first = row.find(BACKGROUND, first + 1)
        if first == -1:
            continue
        last = row.rfind(BACKGROUND)
        while last != -1 and last % 3 != 0:
            last = row.rfind(BACKGROUND, 0, last)
        ys.append(y)
        xs += [first // 3, last // 3]
    if not xs:
        raise SystemExit("no editor background in the screenshot")
    print(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


if __name__ == "__main__":
    main()
