#!/usr/bin/env python3
"""Checks a recording of the demo groove: not silent, and its loudness pulses once a beat at the given tempo.

Usage: beat_check.py FILE.wav BPM. Prints one line of figures; exit status 1 when the recording fails a check.
"""
import array
import math
import sys
import wave

# Coarse enough to follow the notes, not the waveforms inside them.
HOP_SECONDS = 0.01


def loudness_envelope(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2:
            sys.exit("expected 16-bit samples")
        channels, rate = w.getnchannels(), w.getframerate()
        samples = array.array("h", w.readframes(w.getnframes()))
    hop = int(rate * HOP_SECONDS) * channels
    scale = 1.0 / (32768.0 * 32768.0 * hop)
    envelope = [sum(x * x for x in samples[i : i + hop]) * scale for i in range(0, len(samples) - hop + 1, hop)]
    peak = max((abs(x) for x in samples), default=0) / 32768.0
    return envelope, peak


def correlation(values, lag):
    n = len(values) - lag
    return sum(values[i] * values[i + lag] for i in range(n)) / n


def main(path, bpm):
    envelope, peak = loudness_envelope(path)
    seconds = len(envelope) * HOP_SECONDS
    rms = math.sqrt(sum(envelope) / max(1, len(envelope)))

    mean = sum(envelope) / max(1, len(envelope))
    centred = [e - mean for e in envelope]
    energy = correlation(centred, 0) if centred else 0.0

    beat = 60.0 / bpm
    # The strongest repetition between 0.6 and 1.4 beats must sit on the beat itself.
    lags = range(int(0.6 * beat / HOP_SECONDS), int(1.4 * beat / HOP_SECONDS) + 1)
    scores = {lag: correlation(centred, lag) / energy for lag in lags} if energy > 0 else {}
    best = max(scores, key=scores.get) if scores else 0
    # A parabola through the peak and its neighbours places it between two hops.
    before, after = scores.get(best - 1), scores.get(best + 1)
    offset = 0.0
    if before is not None and after is not None and before - 2 * scores[best] + after < 0:
        offset = 0.5 * (before - after) / (before - 2 * scores[best] + after)
    best_seconds = (best + offset) * HOP_SECONDS
    strength = scores.get(best, 0.0)

    print(f"{seconds:.2f} s, peak {peak:.3f}, rms {rms:.4f}, strongest repetition every {best_seconds:.3f} s "
          f"(correlation {strength:.2f}, beat {beat:.3f} s)")

    failures = []
    if seconds < 2.5 * beat:
        failures.append("recording too short")
    if peak < 0.05 or rms < 0.005:
        failures.append("recording is (nearly) silent")
    elif abs(best_seconds - beat) > 0.02 * beat:
        failures.append("loudness does not repeat once a beat")
    elif strength < 0.3:
        failures.append("the beat repetition is too weak")
    if failures:
        print("; ".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]))
