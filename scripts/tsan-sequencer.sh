#!/usr/bin/env bash
# Builds the sequencer and its tests (no JUCE needed) with the thread sanitizer and runs them: the editor-writes-
# while-audio-plays tests must come out without a race report.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
out="$build_dir/tsan"
mkdir -p "$out"
${CXX:-c++} -std=c++20 -O1 -g -fsanitize=thread -Wall -Wextra \
    -I "$root/source" -I "$root/tests" \
    "$root"/source/sequencer/*.cpp "$root"/tests/sequencer/*.cpp \
    -lgtest -lgtest_main -pthread -o "$out/sequencer_tests"
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "$out/sequencer_tests" "$@"
