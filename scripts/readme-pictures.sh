#!/usr/bin/env bash
# Retakes the README's pictures (docs/screenshot.png and the walkthrough's): follows "A first track in ten steps" in the built standalone application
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
# The window while the demo plays (taken only when a dummy JACK server could run) heads the README.
if [ -f "$out/pictures/screenshot.png" ]; then
    mv "$out/pictures/screenshot.png" "$root/docs/screenshot.png"
fi
cp "$out"/pictures/*.png "$root/docs/images/"
ls -l "$root/docs/screenshot.png" "$root/docs/images"
