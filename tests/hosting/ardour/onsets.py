#!/usr/bin/env python3
"""Checks that an export from a host plays on the session's grid: each beat of the export is compared with the
same beat of a reference render (made offline, where beat 1 falls on sample 0) and the lag that matches them best
must be within a sample of zero.

Usage: onsets.py [--levels] EXPORT.wav REFERENCE.wav BPM START_SAMPLE [FIRST_BEAT]
       onsets.py --silent EXPORT.wav [SKIP_SAMPLES] (exit status 0 when the export is silent after SKIP_SAMPLES)
START_SAMPLE is the timeline sample of the export's first sample. With --levels each beat must also be as loud as the
reference's, within a decibel, or both quieter than -60 dBFS (a beat silent in both has no onset to compare): a beat
the export plays and the reference does not, or the other way round, fails even where its onset matches. Prints one
line per beat that fails and a summary; exit status 1 on failure.
"""
import importlib.util
import math
import pathlib
import sys

# The float WAV reader of scripts/compare-renders.py.
_spec = importlib.util.spec_from_file_location(
    "compare_renders", pathlib.Path(__file__).resolve().parents[3] / "scripts" / "compare-renders.py")
compare_renders = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(compare_renders)

MAX_LAG = 200  # samples searched either way
WINDOW = 1500  # samples of each beat compared, from just before the beat


def read_wav(path):
    """Left channel of a 32-bit float WAV file, and its rate."""
    (_, channels, rate, _), samples = compare_renders.read_float_wav(path)
    return list(samples[0::channels]), rate


def best_lag(export, reference, at_export, at_reference):
    ref = reference[at_reference - 32 : at_reference - 32 + WINDOW]
    ref_energy = math.sqrt(sum(x * x for x in ref)) or 1.0
    best, best_score = None, -2.0
    for lag in range(-MAX_LAG, MAX_LAG + 1):
        start = at_export - 32 + lag
        if start < 0 or start + WINDOW > len(export):
            continue
        seg = export[start : start + WINDOW]
        energy = math.sqrt(sum(x * x for x in seg)) or 1.0
        score = sum(a * b for a, b in zip(seg, ref)) / (energy * ref_energy)
        if score > best_score:
            best, best_score = lag, score
    return best, best_score


def level(samples, start, length):
    part = samples[max(0, start) : start + length]
    rms = math.sqrt(sum(x * x for x in part) / len(part)) if part else 0.0
    return 20.0 * math.log10(max(rms, 1.0e-9))


def main():
    levels = len(sys.argv) > 1 and sys.argv[1] == "--levels"
    if levels:
        del sys.argv[1]
    if sys.argv[1] == "--silent":
        samples, _ = read_wav(sys.argv[2])
        samples = samples[int(sys.argv[3]) if len(sys.argv) > 3 else 0 :]
        peak = max((abs(x) for x in samples), default=0.0)
        print(f"  peak {peak:.5f}")
        return 0 if peak < 1.0e-4 else 1
    export_path, reference_path, bpm, start = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
    first_beat = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    export, rate = read_wav(export_path)
    reference, reference_rate = read_wav(reference_path)
    if rate != reference_rate:
        sys.exit("export and reference rates differ")
    if max((abs(x) for x in export), default=0.0) < 0.01:
        print(f"{export_path}: silent")
        return 1

    # Silence before both, so that a beat on the first sample can be compared too.
    pad = MAX_LAG + 32
    export = [0.0] * pad + export
    reference = [0.0] * pad + reference

    samples_per_beat = rate * 60.0 / bpm
    failures, lags, silent = 0, [], 0
    beat = first_beat
    while True:
        timeline = math.ceil(beat * samples_per_beat - 1e-6)
        at_export = timeline - start + pad
        if timeline < start:
            beat += 1
            continue
        if at_export + WINDOW + MAX_LAG > len(export) or timeline + pad + WINDOW > len(reference):
            break
        if levels:
            length = int(samples_per_beat)
            got, wanted = level(export, at_export, length), level(reference, timeline + pad, length)
            if max(got, wanted) < -60.0:
                # Silent in both: nothing to line up.
                silent += 1
                beat += 1
                continue
            if abs(got - wanted) > 1.0:
                failures += 1
                print(f"beat {beat + 1} (sample {timeline}): {got:.1f} dBFS where the reference has {wanted:.1f}")
        lag, score = best_lag(export, reference, at_export, timeline + pad)
        lags.append(lag)
        if lag is None or abs(lag) > 1:
            failures += 1
            print(f"beat {beat + 1} (sample {timeline}): off by {lag} samples (match {score:.3f})")
        beat += 1

    found = [lag for lag in lags if lag is not None]
    quiet = f" ({silent} more silent in both)" if silent else ""
    print(f"{export_path}: {len(lags)} beats{quiet}, lags from {min(found, default='-')} to {max(found, default='-')}")
    return 1 if failures or not lags else 0


if __name__ == "__main__":
    sys.exit(main())
