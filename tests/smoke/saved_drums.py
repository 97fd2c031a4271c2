#!/usr/bin/env python3
"""Prints a drum pattern (the first, or the one numbered by the second argument) and the song that the standalone
application kept in its settings file.

One line per row: "ROW ACTIVE LEVELS", e.g. "0 1000100010001000 1.000,0.750,...", then "chain 0 1",
"mode song" and "bpm 120.0". The file may also be one of the application's safety copies, which share the format. The state sits in the
"filterState" value as a size-prefixed block in JUCE's own base64 dialect, holding an XML document behind an 8-byte
binary header.
"""
import re
import sys
import xml.etree.ElementTree as ET

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode_block(text):
    size, _, digits = text.partition(".")
    # Six bits per character, least significant first, across the whole block.
    bits = 0
    for i, c in enumerate(digits):
        bits |= ALPHABET.index(c) << (6 * i)
    return bits.to_bytes((6 * len(digits) + 7) // 8, "little")[: int(size)]


def main(path, index="0"):
    settings = ET.parse(path).getroot()
    value = next((v.get("val") for v in settings.iter("VALUE") if v.get("name") == "filterState"), None)
    if not value:
        sys.exit("no saved state in " + path)

    blob = decode_block(value)
    if blob[:4] != b"VC2!":
        sys.exit("saved state is not an XML block")
    state = ET.fromstring(blob[8:].rstrip(b"\0").decode("utf-8"))

    drum = next((d for d in state.iter("Drum") if d.get("index") == index), None)
    if drum is None:
        sys.exit("saved state has no drum pattern " + index)
    for track in drum.iter("Track"):
        active = "".join(track.get("active", "").split())
        levels = ",".join(track.get("level", "").split())
        print(track.get("index"), active, levels)

    patterns = next(state.iter("Patterns"), None)
    print("chain", patterns.get("chain", "") if patterns is not None else "")
    print("mode", patterns.get("mode", "") if patterns is not None else "")
    bpm = next((p.get("value") for p in state.iter("PARAM") if p.get("id") == "bpm"), "")
    print("bpm", "%.1f" % float(bpm) if bpm else "")


if __name__ == "__main__":
    main(*sys.argv[1:3])
