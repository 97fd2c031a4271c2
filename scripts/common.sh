# Shared by the run and test scripts: paths and the ccache set-up.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ONDREL_BUILD_DIR:-$root/build}"
# Clones in other folders share one cache; relative paths make their compiles identical.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
jobs="$(nproc 2>/dev/null || echo 2)"

configure() {
    local extra=()
    [ -n "${ONDREL_JUCE_DIR:-}" ] && extra+=("-DONDREL_JUCE_DIR=$ONDREL_JUCE_DIR")
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${extra[@]}" "$@" >/dev/null
}
