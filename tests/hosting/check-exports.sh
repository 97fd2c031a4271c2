#!/usr/bin/env bash
# Checks that a plug-in binary exports exactly the given symbols (its entry points) and nothing else.
# Usage: check-exports.sh <binary> <symbol>...
set -euo pipefail
binary="$1"
shift

actual="$(nm -D --defined-only "$binary" | awk '{ print $NF }' | sort)"
expected="$(printf '%s\n' "$@" | sort)"

if [ "$actual" != "$expected" ]; then
    echo "$binary exports:"
    printf '%s\n' "$actual" | sed 's/^/    /'
    echo "expected exactly:"
    printf '%s\n' "$expected" | sed 's/^/    /'
    exit 1
fi
echo "$binary exports only its entry points: $(echo $expected)"
