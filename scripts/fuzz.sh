#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined-behaviour sanitizers (in build-asan, shared
# with scripts/sanitize.sh asan) and runs each for ONDREL_FUZZ_SECONDS (default 60) seconds. The checked-in seeds in
# tests/fuzz/corpus are read, never written; new inputs collect in build-asan/fuzz-corpus and crashing ones in
# build-asan/fuzz-findings. Usage: scripts/fuzz.sh [target ...]   (default: every target)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ONDREL_WITH_TOOLS=1 "$root/scripts/install-deps.sh"

dir="$root/build-asan"
seconds="${ONDREL_FUZZ_SECONDS:-60}"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(state_fuzzer preset_fuzzer)

build_dir="$dir" configure -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DONDREL_SANITIZERS=address,undefined -DONDREL_BUILD_FUZZERS=ON
cmake --build "$dir" --target "${targets[@]}" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/sanitizers/ubsan.supp"

status=0
for target in "${targets[@]}"; do
    seeds="$root/tests/fuzz/corpus/${target%_fuzzer}"
    work="$dir/fuzz-corpus/${target%_fuzzer}"
    findings="$dir/fuzz-findings/${target%_fuzzer}"
    mkdir -p "$work" "$findings"
    echo "== $target: $seconds s"
    if ! "$dir/tests/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
            -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds"; then
        echo "$target found a crash; the input is in $findings" >&2
        status=1
    fi
done
exit $status
