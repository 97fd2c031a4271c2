#!/usr/bin/env python3
"""Checks a recording of a two-bar song: the first bar a full groove, the second only one kick on its first step.

Usage: song_check.py FILE.wav BPM. Finds where the two-bar cycle starts, then requires in every whole cycle the
second bar to be near silence after its first half beat (so it is not the first bar again), its first step to carry
the kick, and the first bar to sound throughout. Prints one line of figures; exit status 1 when a check fails.
"""
import math
import sys

from beat_check import HOP_SECONDS, loudness_envelope


def db(ratio):
    return 10.0 * math.log10(max(ratio, 1e-12))


def main(path, bpm):
    envelope, peak = loudness_envelope(path)
    bar = int(round(4 * 60.0 / bpm / HOP_SECONDS))
    cycle = 2 * bar
    half_beat = bar // 8
    if len(envelope) < cycle + bar // 2:
        print(f"recording too short: {len(envelope) * HOP_SECONDS:.2f} s for a {2 * bar * HOP_SECONDS:.1f} s song")
        sys.exit(1)

    def mean(a, b):
        part = envelope[a:b]
        return sum(part) / max(1, len(part))

    def cycle_figures(start):
        loud = mean(start + half_beat, start + bar)
        quiet = mean(start + bar + half_beat, start + cycle)
        kick = max(envelope[start + bar : start + bar + half_beat // 2 + 1])
        return loud, quiet, kick

    def score(phase):
        starts = range(phase, len(envelope) - cycle + 1, cycle)
        return min((cycle_figures(s)[0] / max(cycle_figures(s)[1], 1e-12) for s in starts), default=0.0)

    best = max(range(cycle), key=score)
    starts = list(range(best, len(envelope) - cycle + 1, cycle))
    figures = [cycle_figures(s) for s in starts]
    contrast = min(db(l / max(q, 1e-12)) for l, q, _ in figures)
    kick_over_quiet = min(db(k / max(q, 1e-12)) for _, q, k in figures)
    loudest = max(l for l, _, _ in figures)

    print(f"{len(starts)} whole song cycle(s) from {best * HOP_SECONDS:.2f} s, peak {peak:.3f}: the groove bar is "
          f"{contrast:.1f} dB above the kick-only bar, whose kick is {kick_over_quiet:.1f} dB above its rest")

    failures = []
    if math.sqrt(loudest) < 0.01:
        failures.append("the groove bar is (nearly) silent")
    if contrast < 10.0:
        failures.append("the two bars sound alike: the second pattern is not playing")
    if kick_over_quiet < 10.0:
        failures.append("the second bar has no kick on its first step")
    if failures:
        print("; ".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]))
