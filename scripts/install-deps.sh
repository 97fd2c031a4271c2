#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent; silent when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source juce-modules-source-data
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
    libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    # The smoke test drives the real application on a virtual display and records it from a dummy JACK server.
    xvfb xdotool imagemagick jackd2 python3
    # The plug-in checks: lv2_validate (with sordi's sord_validate) and jalv as a second LV2 host.
    lv2-dev sordi jalv
    # The Debian package (cpack -G DEB): its manual page, icons and dependencies, and the checks of it.
    help2man librsvg2-bin dpkg-dev lintian desktop-file-utils man-db shared-mime-info libglib2.0-bin
    # A real DAW to host the plug-ins in: Ardour 7, driven headless by its ardour7-lua session tool; its scanner
    # must also find the packaged plug-ins.
    ardour
)
if [ "${ONDREL_WITH_TOOLS:-0}" = 1 ]; then
    # Sanitizer and fuzzing runs.
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Passed through sudo explicitly, which drops the environment: jackd2 asks a realtime question otherwise.
apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -q)
if ! "${apt[@]}" install --no-install-recommends "${missing[@]}" >/dev/null; then
    "${apt[@]}" update >/dev/null
    "${apt[@]}" install --no-install-recommends "${missing[@]}" >/dev/null
fi
