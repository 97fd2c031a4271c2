#!/usr/bin/env python3
"""Mutes every mixer strip but the ones named, in the plug-in state that Ardour saved for an LV2 instance, as if the
user had pressed the MUTE buttons before saving.

Usage: mute-strips.py STATE.ttl KEEP_STRIP_NUMBER...
The state is the instrument's own blob (its XML document behind a small binary header) in JUCE's text encoding.
"""
import re
import struct
import sys
import xml.etree.ElementTree as ET

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
XML_MAGIC = 0x21324356


def decode(text):
    size_text, _, chars = text.partition(".")
    size = int(size_text)
    data = bytearray(size)
    bit = 0
    for c in chars:
        value = ALPHABET.index(c)
        for k in range(6):
            if (value >> k) & 1 and (bit >> 3) < size:
                data[bit >> 3] |= 1 << (bit & 7)
            bit += 1
    return bytes(data)


def encode(data):
    bits = len(data) * 8
    out = []
    for start in range(0, (bits + 5) // 6 * 6, 6):
        value = 0
        for k in range(6):
            b = start + k
            if b < bits and (data[b >> 3] >> (b & 7)) & 1:
                value |= 1 << k
        out.append(ALPHABET[value])
    return f"{len(data)}." + "".join(out)


def main():
    path, keep = sys.argv[1], set(sys.argv[2:])
    with open(path, encoding="utf-8") as f:
        ttl = f.read()
    match = re.search(r'StateString> "([^"]+)"', ttl)
    if not match:
        sys.exit(f"{path}: no state string")
    blob = decode(match.group(1))
    magic, length = struct.unpack("<II", blob[:8])
    if magic != XML_MAGIC:
        sys.exit(f"{path}: not an XML state")
    root = ET.fromstring(blob[8 : 8 + length].rstrip(b"\0"))
    changed = 0
    for param in root.iter("PARAM"):
        strip = re.fullmatch(r"ch(\d)_mute", param.get("id", ""))
        if strip:
            param.set("value", "0.0" if strip.group(1) in keep else "1.0")
            changed += 1
    if changed != 8:
        sys.exit(f"{path}: found {changed} strip mutes, expected 8")
    xml = ET.tostring(root, encoding="utf-8", xml_declaration=True) + b"\0"
    new_blob = struct.pack("<II", XML_MAGIC, len(xml) - 1) + xml
    ttl = ttl[: match.start(1)] + encode(new_blob) + ttl[match.end(1) :]
    with open(path, "w", encoding="utf-8") as f:
        f.write(ttl)


if __name__ == "__main__":
    main()
