#!/usr/bin/env python3
"""Writes the Debian package's changelog from CHANGELOG.md.

Usage: debian-changelog.py CHANGELOG.md PACKAGE VERSION "MAINTAINER <ADDRESS>" OUTPUT

Each "## X.Y.Z - YYYY-MM-DD" heading of CHANGELOG.md becomes an entry and each "- " item under it (with its indented
continuation lines) a "*" line. Fails when the newest version is not VERSION, so a release cannot leave its
CHANGELOG.md entry out.
"""
import datetime
import re
import sys
import textwrap


def read_versions(path):
    versions = []  # (version, date, [items])
    heading = re.compile(r"^## (\S+) - (\d{4}-\d{2}-\d{2})\s*$")
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            match = heading.match(line)
            if match:
                versions.append((match.group(1), match.group(2), []))
            elif line.startswith("## "):
                sys.exit(f"{path}: heading without a version and date: {line}")
            elif versions and line.startswith("- "):
                versions[-1][2].append(line[2:].strip())
            elif versions and line.startswith("  ") and versions[-1][2]:
                versions[-1][2][-1] += " " + line.strip()
    return versions


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    changelog, package, version, maintainer, output = sys.argv[1:]
    versions = read_versions(changelog)
    if not versions or versions[0][0] != version:
        newest = versions[0][0] if versions else "none"
        sys.exit(f"{changelog}: the newest version is {newest}, the project's is {version}: describe {version} there")

    entries = []
    for number, date, items in versions:
        day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
        lines = [f"{package} ({number}) unstable; urgency=medium", ""]
        for item in items or ["No changes described."]:
            text = item.replace("`", "")
            lines += textwrap.wrap(text, width=78, initial_indent="  * ", subsequent_indent="    ",
                                   break_on_hyphens=False)
        lines += ["", f" -- {maintainer}  {day.strftime('%a, %d %b %Y %H:%M:%S +0000')}", ""]
        entries.append("\n".join(lines))

    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(entries))


if __name__ == "__main__":
    main()
