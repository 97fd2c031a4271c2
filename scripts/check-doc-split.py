#!/usr/bin/env python3
"""Lists every paragraph of an older README.md that is in neither README.md nor docs/DEVELOPING.md.

Usage: python3 scripts/check-doc-split.py [GIT-REF]   (the README of GIT-REF, main by default)
Exit code 1 when a paragraph is missing; headings are reported but do not count.
"""
import pathlib, re, subprocess, sys

root = pathlib.Path(__file__).resolve().parent.parent
ref = sys.argv[1] if len(sys.argv) > 1 else "main"
old = subprocess.run(["git", "-C", str(root), "show", f"{ref}:README.md"],
                     check=True, capture_output=True, text=True).stdout

def paragraphs(text):
    return [p.strip() for p in re.split(r"\n\s*\n", text) if p.strip()]

new = set(paragraphs((root / "README.md").read_text()) + paragraphs((root / "docs/DEVELOPING.md").read_text()))
missing = [p for p in paragraphs(old) if p not in new]
headings = [p for p in missing if p.startswith("#")]
body = [p for p in missing if not p.startswith("#")]
for p in headings:
    print("heading changed:", p)
for p in body:
    print("MISSING:\n" + p + "\n")
print(f"{len(paragraphs(old))} paragraphs of {ref}:README.md, {len(body)} missing, {len(headings)} headings changed")
sys.exit(1 if body else 0)
