#!/usr/bin/env bash
# A second, independent host for the LV2 plug-in: Debian's jalv on a dummy JACK server (its own private server, so
# it needs no sound card and disturbs no other JACK user). Records the plug-in's output with jack_rec and checks that
# it is silent at rest, plays MIDI notes while the JACK transport rolls, dies away after them, and that jalv shuts
# the plug-in down cleanly.
# Usage: jalv-check.sh [path/to/Ondrel.lv2]   (defaults to the one in the build folder)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bundle="$(cd "${1:-$build_dir/Ondrel_artefacts/Release/LV2/Ondrel.lv2}" && pwd)"
uri="https://ondrel.invalid/lv2/ondrel"
rate=48000

for tool in jackd jack_wait jack_lsp jack_connect jack_rec jack_midiseq jack_transport jalv; do
    command -v "$tool" >/dev/null || { echo "jalv-check: $tool missing (Debian packages jackd2 and jalv)" >&2; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/ondrel-jalv.XXXXXX")"
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null || true
        wait "${pids[$i]}" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "jalv-check: FAILED: $*" >&2
    echo "--- jalv output:" >&2
    cat "$scratch/jalv.log" >&2 || true
    exit 1
}

export HOME="$scratch/home"
export JACK_DEFAULT_SERVER="ondrel-check-$$"
export LV2_PATH="$(dirname "$bundle")"
mkdir -p "$HOME"

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p 512 >"$scratch/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 >/dev/null 2>&1 || fail "the dummy JACK server did not start"

# jalv and jack_transport read commands from standard input and quit when it ends: each reads a fifo that this
# script holds open for writing.
mkfifo "$scratch/jalv.in" "$scratch/transport.in"

jalv -x -n ondrel "$uri" <"$scratch/jalv.in" >"$scratch/jalv.log" 2>&1 &
jalv_pid=$!
pids+=($jalv_pid)
exec 3>"$scratch/jalv.in"
jack_transport <"$scratch/transport.in" >"$scratch/transport.log" 2>&1 &
pids+=($!)
exec 4>"$scratch/transport.in"

for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -qx "ondrel:audio_out_2" && break
    kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended while loading the plug-in"
    sleep 0.1
done
jack_lsp 2>/dev/null | grep -qx "ondrel:in" || fail "jalv shows no MIDI input port for the plug-in"

# Records the plug-in's stereo output for a number of seconds into <name>.wav.
record() {
    jack_rec -f "$scratch/$1.wav" -d "$2" -b 16 ondrel:audio_out_1 ondrel:audio_out_2 >/dev/null 2>&1
}

# Peak of a 16-bit stereo recording (after its 44-byte header), from a given second on.
peak() {
    od -An -v -t d2 -j 44 "$scratch/$1.wav" | awk -v skip="$((${2:-0} * rate * 2))" '
        { for (i = 1; i <= NF; i++) if (++n > skip) { v = $i < 0 ? -$i : $i; if (v > m) m = v } }
        END { print m + 0 }'
}

# -30 dBFS: far above any tail, far below the demo groove.
loud=1000

record rest 1
[ "$(peak rest)" -eq 0 ] || fail "sound at rest: peak $(peak rest)"
echo "at rest: silent"

# jack_transport as timebase master rolls the transport with bars, beats and tempo, as a DAW would. jalv passes the
# position on without a quarter-note beat (time:beat) but with the sample time and the bar, from which the
# instrument works the position out: the sequencer plays the demo.
echo master >&4
echo play >&4
record rolling 1
rolling_peak="$(peak rolling)"
[ "$rolling_peak" -gt "$loud" ] || fail "the sequencer does not follow jalv's transport: peak $rolling_peak"
echo "transport rolling: peak $rolling_peak (the sequencer plays)"

# A bass note of a quarter second every half second, with the transport still rolling.
jack_midiseq notes "$((rate / 2))" 0 48 "$((rate / 4))" >/dev/null 2>&1 &
notes_pid=$!
pids+=($notes_pid)
for _ in $(seq 50); do
    jack_connect notes:out ondrel:in 2>/dev/null && break
    sleep 0.1
done
record notes 2
notes_peak="$(peak notes 1)"
[ "$notes_peak" -gt "$loud" ] || fail "MIDI notes do not sound: peak $notes_peak"
echo "MIDI notes: peak $notes_peak"

# The notes end; within the instrument's tail (3 s) the sound dies away.
kill "$notes_pid" 2>/dev/null || true
wait "$notes_pid" 2>/dev/null || true
echo stop >&4
sleep 3.5
record after 1
after_peak="$(peak after)"
[ "$after_peak" -lt "$((loud / 10))" ] || fail "still sounding 3.5 s after the last note: peak $after_peak"
echo "after the notes: peak $after_peak after 3.5 s"

# Interrupted as at the terminal, jalv deactivates and frees the plug-in and exits cleanly.
kill -INT "$jalv_pid"
for _ in $(seq 100); do
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$jalv_pid" 2>/dev/null; then
    fail "jalv did not quit"
fi
status=0
wait "$jalv_pid" || status=$?
[ "$status" -eq 0 ] || fail "jalv exited with status $status"
echo "jalv: plug-in loaded, played and closed cleanly"
