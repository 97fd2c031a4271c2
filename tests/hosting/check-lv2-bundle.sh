#!/usr/bin/env bash
# Validates the LV2 bundle's Turtle files with Debian's lv2_validate. Every finding fails the check except the known
# ones that come from the TTL JUCE generates (listed in docs/DEVELOPING.md); those are only reported.
# Usage: check-lv2-bundle.sh <Ondrel.lv2>
set -euo pipefail
bundle="$1"

if ! command -v lv2_validate >/dev/null || ! command -v sord_validate >/dev/null; then
    echo "lv2_validate or sord_validate missing (Debian packages lv2-dev and sordi)" >&2
    exit 1
fi

raw="$(lv2_validate "$bundle"/*.ttl 2>&1 || true)"

# One finding per line: the message, then its subject, predicate and object.
findings="$(printf '%s\n' "$raw" | awk '
    /^(error|warning):/ { if (record != "") print record; record = $0; next }
    /^Found / { next }
    /^[[:space:]]+[^[:space:]]/ { if (record != "") { sub(/^[[:space:]]+/, ""); record = record " | " $0 } }
    END { if (record != "") print record }')"

known=(
    # Parameters are lv2:Parameter properties, but JUCE marks their choices and switches with lv2:portProperty,
    # which belongs to ports.
    'Subject not in domain <http://lv2plug.in/ns/lv2core#Port>.*lv2core#portProperty \| http://lv2plug.in/ns/lv2core#(enumeration|toggled)$'
    # JUCE gives the plug-in a maintainer and a release without declaring it a doap:Project.
    'Subject not in domain <http://usefulinc.com/ns/doap#Project>.*doap#(maintainer|release)'
    # JUCE lists the UI feature noUserResize as extension data and the options interface as an optional feature.
    'Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>.*ui#noUserResize$'
    'Object not in range <http://lv2plug.in/ns/lv2core#Feature>.*options#interface$'
    # The generated default preset stores JUCE'"'"'s program number under a property it never defines.
    '(Use of undefined property|has no label).*:Program'
)

unexpected="$findings"
for pattern in "${known[@]}"; do
    unexpected="$(printf '%s\n' "$unexpected" | grep -Ev -- "$pattern" || true)"
done

total="$(printf '%s\n' "$findings" | grep -c . || true)"
extra="$(printf '%s\n' "$unexpected" | grep -c . || true)"
echo "lv2_validate: $total findings, $((total - extra)) of them known from JUCE's generated TTL"

if [ "$extra" -ne 0 ]; then
    echo "Findings not known from JUCE's TTL:"
    printf '%s\n' "$unexpected"
    exit 1
fi
