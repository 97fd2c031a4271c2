#!/usr/bin/env bash
# The test suite under the sanitizers, each in its own build folder with JUCE compiled again under the same
# instrumentation (a few minutes per folder the first time, incremental afterwards):
#   scripts/sanitize.sh asan   address and undefined-behaviour sanitizers, every unit test        (build-asan)
#   scripts/sanitize.sh tsan   thread sanitizer, the tests where editor and audio thread overlap  (build-tsan)
#   scripts/sanitize.sh        both
# Further arguments go to ctest. ONDREL_SOAK_SCALE (default 0.2 here) shortens the soak test under the slow-down.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ONDREL_WITH_TOOLS=1 "$root/scripts/install-deps.sh"

mode="${1:-all}"
[ $# -gt 0 ] && shift
export ONDREL_SOAK_SCALE="${ONDREL_SOAK_SCALE:-0.2}"
suppressions="$root/scripts/sanitizers"

# configure_instrumented <build dir> <test targets> <cmake arguments...>
configure_instrumented() {
    local dir="$1" targets="$2"; shift 2
    build_dir="$dir" configure -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "$@"
    cmake --build "$dir" --target $targets -j "$jobs"
}

run_asan() {
    # The fuzz targets share this folder, so the coverage instrumentation is compiled in too.
    local dir="$root/build-asan"
    configure_instrumented "$dir" "ondrel_tests ondrel_editor_tests" -DONDREL_SANITIZERS=address,undefined -DONDREL_BUILD_FUZZERS=ON
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
    # The unit tests only: the plug-in and application checks need the plug-in targets, not built here.
    (cd "$dir" && ctest --output-on-failure -j "$jobs" -L unit "$@")
}

run_tsan() {
    local dir="$root/build-tsan"
    configure_instrumented "$dir" ondrel_tests -DONDREL_SANITIZERS=thread
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" -R 'WhileThe(AudioThreadPlays|EditorWrites)' "$@")
}

case "$mode" in
    asan) run_asan "$@" ;;
    tsan) run_tsan "$@" ;;
    all) run_asan "$@"; run_tsan "$@" ;;
    *) echo "usage: $0 [asan|tsan|all] [ctest arguments]" >&2; exit 2 ;;
esac
