#!/usr/bin/env bash
# Builds the Debian package: installs what the build needs, builds the programs and plug-ins in Release in a folder
# of their own without the tests (build-package/, or ONDREL_BUILD_DIR), and runs CPack there. Install the package
# it names with
#     sudo apt install ./build-package/ondrel_VERSION_ARCH.deb
set -euo pipefail
export ONDREL_BUILD_DIR="${ONDREL_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-package}"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$root/scripts/install-deps.sh"
configure -DONDREL_BUILD_TESTS=OFF
cmake --build "$build_dir" -j "$jobs"
cd "$build_dir"
cpack -G DEB
