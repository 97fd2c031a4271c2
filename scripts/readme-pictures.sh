#!/usr/bin/env bash
# Retakes the README's walkthrough pictures: follows "A first track in ten steps" in the built standalone application
# on a virtual display (tests/smoke/standalone_smoke.sh --walkthrough) and copies its pictures into docs/images.
# Needs Xvfb, xdotool and ImageMagick; run it after a build when the window's look changes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

app="$build_dir/Ondrel_artefacts/Release/Standalone/Ondrel"
[ -x "$app" ] || { echo "no standalone application at $app: build first" >&2; exit 1; }
out="$(mktemp -d "${TMPDIR:-/tmp}/ondrel-pictures.XXXXXX")"
trap 'rm -rf "$out"' EXIT

bash "$root/tests/smoke/standalone_smoke.sh" "$app" "$out" --walkthrough
mkdir -p "$root/docs/images"
cp "$out"/pictures/*.png "$root/docs/images/"
ls -l "$root/docs/images"
