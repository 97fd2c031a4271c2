#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack, as scripts/package.sh does, and checks it the way a
# distribution would: its fields and dependencies, every file a desktop needs in its place, lintian without errors
# (its warnings are printed), the manual pages, the desktop entry and the file type, and the unpacked programs
# themselves. Leaves the package and its unpacked root (dpkg -x) in OUTPUT_DIR for the checks that start the
# application and let Ardour look for the plug-ins.
#
# Usage: check-package.sh BUILD_DIR OUTPUT_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (a tool it needs is missing).
set -uo pipefail

build="$(cd "${1:?usage: check-package.sh BUILD_DIR OUTPUT_DIR}" && pwd)"
out="${2:?usage: check-package.sh BUILD_DIR OUTPUT_DIR}"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps lintian help2man rsvg-convert gzip python3 man; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done
[ -f "$build/CPackConfig.cmake" ] \
    || fail "no CPackConfig.cmake in $build: the build found no help2man, rsvg-convert, gzip or python3 when configured"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

rm -rf "$out"
mkdir -p "$out"

# --- the package
cpack --config "$build/CPackConfig.cmake" -B "$out/cpack" >"$out/cpack.log" 2>&1 \
    || { tail -n 20 "$out/cpack.log"; fail "cpack could not build the package"; }
deb="$out/cpack/ondrel_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$out/cpack"; fail "cpack made no $(basename "$deb")"; }
cp "$deb" "$out/"
deb="$out/$(basename "$deb")"
rm -rf "$out/cpack"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ondrel ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)', the project's is $version"
[ "$(field Section)" = sound ] || fail "section is '$(field Section)'"
# The libraries the programs link (found by dpkg-shlibdeps) and those the framework opens at run time.
depends="$(field Depends)"
depended="$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
for package in libc6 libstdc++6 libasound2 libfreetype6 libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1 \
               libxrender1 fontconfig-config; do
    grep -qxF "$package" <<<"$depended" || fail "Depends lacks $package: $depends"
done
echo "depends: $depends"

# --- every file in its place
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$out/files.txt"
expected=(
    /usr/bin/ondrel
    /usr/bin/ondrel-render
    /usr/lib/vst3/Ondrel.vst3/Contents/x86_64-linux/Ondrel.so
    /usr/lib/lv2/Ondrel.lv2/manifest.ttl
    /usr/lib/lv2/Ondrel.lv2/dsp.ttl
    /usr/lib/lv2/Ondrel.lv2/ui.ttl
    /usr/lib/lv2/Ondrel.lv2/libOndrel.so
    /usr/share/applications/ondrel.desktop
    /usr/share/mime/packages/ondrel.xml
    /usr/share/icons/hicolor/scalable/apps/ondrel.svg
    /usr/share/icons/hicolor/scalable/mimetypes/application-x-ondrel-preset.svg
    /usr/share/man/man1/ondrel.1.gz
    /usr/share/man/man1/ondrel-render.1.gz
    /usr/share/doc/ondrel/copyright
    /usr/share/doc/ondrel/changelog.gz
    /usr/share/doc/ondrel/README.md.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/ondrel.png")
done
missing=()
for file in "${expected[@]}"; do
    grep -qxF "$file" "$out/files.txt" || missing+=("$file")
done
[ ${#missing[@]} -eq 0 ] || fail "missing from the package: ${missing[*]}"
echo "files: all ${#expected[@]} expected ones among $(grep -cv '/$' "$out/files.txt") files"

# --- lintian: no errors; its warnings are listed
lintian --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1
lintian_status=$?
grep -E '^[EWI]: ' "$out/lintian.txt" | sed 's/^/lintian: /'
if grep -q '^E: ' "$out/lintian.txt" || [ $lintian_status -ge 2 ]; then
    tail -n 5 "$out/lintian.txt"
    fail "lintian reports errors (status $lintian_status)"
fi
echo "lintian: $(grep -c '^E: ' "$out/lintian.txt") errors, $(grep -c '^W: ' "$out/lintian.txt") warnings"

# --- the unpacked root: what a system holds once apt has installed the package
root="$out/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x could not unpack the package"

for size in 16 22 24 32 48 64 128 256 512; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/ondrel.png"
    got="$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$png")"
    [ "$got" = "${size}x${size}" ] || fail "icon for ${size}x${size} is $got"
done

desktop="$root/usr/share/applications/ondrel.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate finds fault with the desktop entry"
fi
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ "$exec_line" = "ondrel %f" ] || fail "the desktop entry starts '$exec_line', not 'ondrel %f'"
[ -x "$root/usr/bin/ondrel" ] || fail "the desktop entry's command ondrel is not in /usr/bin"
grep -qx 'Icon=ondrel' "$desktop" || fail "the desktop entry names no icon ondrel"
mime_type="$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$root/usr/share/mime/packages/ondrel.xml")"
grep -qx "MimeType=$mime_type;" "$desktop" || fail "the desktop entry does not open $mime_type"
grep -q '<glob pattern="\*\.ondrel"/>' "$root/usr/share/mime/packages/ondrel.xml" || fail "$mime_type has no *.ondrel"
echo "desktop entry: starts 'ondrel %f' with icon ondrel and opens $mime_type (*.ondrel)"

# What a file manager does with a double-clicked preset, asked of GLib over the package's own share folder: the
# file's type, and the application registered for it.
if command -v gio >/dev/null && command -v update-mime-database >/dev/null && command -v update-desktop-database >/dev/null; then
    share="$out/desktop/share"
    mkdir -p "$share" "$out/desktop/home"
    cp -r "$root/usr/share/mime" "$root/usr/share/applications" "$share/"
    update-mime-database "$share/mime" >/dev/null 2>&1 || fail "update-mime-database rejects the file type"
    update-desktop-database "$share/applications" || fail "update-desktop-database rejects the desktop entry"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<OndrelState version="4"/>\n' >"$out/desktop/Bass.ondrel"
    desktop_env=(env PATH="$root/usr/bin:$PATH" HOME="$out/desktop/home" XDG_DATA_HOME="$out/desktop/home/none"
                 XDG_CONFIG_HOME="$out/desktop/home/none" XDG_DATA_DIRS="$share:/usr/share")
    got="$("${desktop_env[@]}" gio info -a standard::content-type "$out/desktop/Bass.ondrel" | sed -n 's/.*content-type: //p')"
    [ "$got" = "$mime_type" ] || fail "the desktop takes Bass.ondrel for '$got', not $mime_type"
    got="$("${desktop_env[@]}" gio mime "$mime_type" | sed -n '1s/.*: //p')"
    [ "$got" = ondrel.desktop ] || fail "the desktop opens $mime_type with '$got', not ondrel.desktop"
    echo "desktop: Bass.ondrel is a $mime_type and opens with ondrel.desktop"
fi

for page in ondrel ondrel-render; do
    text="$(MANWIDTH=100 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>"$out/man-$page.log")" \
        || fail "man cannot show $page(1)"
    [ ! -s "$out/man-$page.log" ] || { cat "$out/man-$page.log"; fail "$page(1) draws warnings"; }
    grep -q "^NAME" <<<"$text" && grep -q -- "--version" <<<"$text" || fail "$page(1) lacks its name or --version"
done
# help2man took the options from --help: every one of them is on the page.
render_page="$(MANWIDTH=100 man -l "$root/usr/share/man/man1/ondrel-render.1.gz" 2>/dev/null)"
for option in --preset --bars --midi --generate --stems --midi-out --bits; do
    grep -q -- "$option" <<<"$render_page" || fail "ondrel-render(1) does not describe $option"
done
echo "manual pages: ondrel(1) and ondrel-render(1)"

# --- the unpacked programs report the package's version, and ondrel-render renders
got="$("$root/usr/bin/ondrel-render" --version)" || fail "the packaged ondrel-render --version fails"
[ "$got" = "ondrel-render $version" ] || fail "the packaged ondrel-render reports '$got'"
got="$(HOME="$out/home" timeout 30 "$root/usr/bin/ondrel" --version 2>&1)" || fail "the packaged ondrel --version fails: $got"
[ "$got" = "Ondrel $version" ] || fail "the packaged ondrel reports '$got'"
"$root/usr/bin/ondrel-render" --bars 1 --tail 0 -o "$out/one-bar.wav" >/dev/null || fail "the packaged ondrel-render does not render"
echo "programs: ondrel and ondrel-render report $version; ondrel-render renders"
# The LV2 host reads the version from the bundle's description; the VST3's is checked by Ardour's scanner.
grep -q "doap:revision \"$version\"" "$root/usr/lib/lv2/Ondrel.lv2/dsp.ttl" || fail "the LV2 bundle does not give version $version"

echo "PASSED: $(basename "$deb") builds, holds everything a desktop needs and passes lintian; unpacked in $root"
