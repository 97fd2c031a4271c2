#!/usr/bin/env python3
"""Switches mixer strips to their own outputs in the plug-in state that Ardour saved for an LV2 instance, as if the
user had pressed the strips' OUT switches before saving.

Usage: switch-outputs.py STATE.ttl STRIP_NUMBER...
"""
import importlib.util
import pathlib
import re
import struct
import sys
import xml.etree.ElementTree as ET

# The state's text encoding, as mute-strips.py reads and writes it.
_spec = importlib.util.spec_from_file_location("mute_strips", pathlib.Path(__file__).with_name("mute-strips.py"))
mute_strips = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(mute_strips)


def main():
    path, strips = sys.argv[1], sys.argv[2:]
    with open(path, encoding="utf-8") as f:
        ttl = f.read()
    match = re.search(r'StateString> "([^"]+)"', ttl)
    if not match:
        sys.exit(f"{path}: no state string")
    blob = mute_strips.decode(match.group(1))
    magic, length = struct.unpack("<II", blob[:8])
    if magic != mute_strips.XML_MAGIC:
        sys.exit(f"{path}: not an XML state")
    root = ET.fromstring(blob[8 : 8 + length].rstrip(b"\0"))
    for old in root.findall("Outputs"):
        root.remove(old)
    ET.SubElement(root, "Outputs", strips=" ".join(strips))
    xml = ET.tostring(root, encoding="utf-8", xml_declaration=True) + b"\0"
    new_blob = struct.pack("<II", mute_strips.XML_MAGIC, len(xml) - 1) + xml
    ttl = ttl[: match.start(1)] + mute_strips.encode(new_blob) + ttl[match.end(1) :]
    with open(path, "w", encoding="utf-8") as f:
        f.write(ttl)


if __name__ == "__main__":
    main()
