#!/usr/bin/python3
"""Measures the instrument's sound the way a mastering engineer would: renders single voices, held notes, hits and
parameter moves with the real processor (tools/ondrel-probe, tools/ondrel-render) as 32-bit float WAV files and
prints one figure per check next to its target.

    /usr/bin/python3 scripts/analyse-sound.py                    # every check
    /usr/bin/python3 scripts/analyse-sound.py delay hats         # only some (names below)
    /usr/bin/python3 scripts/analyse-sound.py --save before.json # keep the figures ...
    /usr/bin/python3 scripts/analyse-sound.py --compare before.json   # ... and print them beside today's

Needs the system's Python with Debian's python3-numpy and python3-scipy, and the two programs built:
    source scripts/common.sh && configure && cmake --build build --target ondrel-probe ondrel-render
It is not part of the test suite: the unit tests in tests/dsp pin the same properties without numpy.
"""

import argparse
import glob
import json
import math
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import signal
    from scipy.io import wavfile
except ImportError:
    print("analyse-sound.py needs numpy and scipy (Debian: apt-get install python3-numpy python3-scipy; "
          "run it with /usr/bin/python3)", file=sys.stderr)
    sys.exit(77)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CEILING = 10 ** -0.015  # the master limiter's ceiling, -0.3 dBFS


def db(x):
    return 20.0 * math.log10(max(float(x), 1e-30))


def power_db(x):
    return 10.0 * math.log10(max(float(x), 1e-30))


class Probe:
    """Runs the render programs in a scratch folder and reads their float WAV files back."""

    def __init__(self, build_dir):
        self.build_dir = build_dir
        self.probe = self.find("ondrel-probe")
        self.render = self.find("ondrel-render")
        self.scratch = tempfile.mkdtemp(prefix="ondrel-sound-")
        self.count = 0
        self.latency = None

    def find(self, name):
        hits = [p for p in glob.glob(os.path.join(self.build_dir, "**", name), recursive=True)
                if os.path.isfile(p) and os.access(p, os.X_OK)]
        if not hits:
            sys.exit(f"{name} not found under {self.build_dir}; build it first (see the top of this script)")
        return max(hits, key=os.path.getmtime)

    def path(self, stem):
        self.count += 1
        return os.path.join(self.scratch, f"{self.count:04d}-{stem}.wav")

    @staticmethod
    def read(path):
        rate, data = wavfile.read(path)
        data = np.asarray(data, dtype=np.float64)
        return rate, data

    def play(self, timeline, seconds, rate=44100, block=512, channel=0, stems=False, gains=False):
        """The processor from its start-up state, following a timeline (see tools/ondrel-probe/Main.cpp). With stems
        or gains, returns a tuple: the output, then the stems before master gain and dynamics (twenty channels) and/or
        the glue's and the limiter's gains after every block."""
        script = self.path("timeline").replace(".wav", ".txt")
        with open(script, "w") as f:
            f.write("\n".join(timeline) + "\n")
        out = self.path("play")
        extra = []
        if stems:
            extra += ["--stems", out.replace(".wav", "-stems.wav")]
        if gains:
            extra += ["--gains", out.replace(".wav", "-gains.wav")]
        result = subprocess.run([self.probe, "play", "--sample-rate", str(rate), "--block-size", str(block),
                                 "--seconds", str(seconds), "--timeline", script, "-o", out] + extra,
                                check=True, capture_output=True, text=True)
        for line in result.stdout.splitlines():
            if line.startswith("latency"):
                self.latency = int(line.split()[1])
        _, data = self.read(out)
        data = data[:, channel] if channel is not None else data
        if not (stems or gains):
            return data
        results = [data]
        if stems:
            results.append(self.read(out.replace(".wav", "-stems.wav"))[1])
        if gains:
            results.append(self.read(out.replace(".wav", "-gains.wav"))[1])
        return tuple(results)

    def oscillator(self, waveform, frequency, seconds=1.0, rate=44100, pulse_width=0.5):
        out = self.path("osc")
        subprocess.run([self.probe, "osc", "--sample-rate", str(rate), "--waveform", str(waveform),
                        "--frequency", repr(frequency), "--pulse-width", str(pulse_width), "--seconds", str(seconds),
                        "-o", out], check=True, capture_output=True)
        return self.read(out)[1]

    def filter(self, x, rate, cutoff, resonance, drive=1.0):
        src = self.path("filter-in")
        wavfile.write(src, rate, np.asarray(x, dtype=np.float32))
        out = self.path("filter")
        subprocess.run([self.probe, "filter", "-i", src, "--cutoff", str(cutoff), "--resonance", str(resonance),
                        "--drive", str(drive), "-o", out], check=True, capture_output=True)
        return self.read(out)[1]

    def demo(self, rate=44100, block=512, bars=8, bits="32f", extra=()):
        """The demo and a fixed tail, so renders at every rate and block size have one length."""
        out = self.path("demo")
        subprocess.run([self.render, "--bars", str(bars), "--tail", "4", "--sample-rate", str(rate),
                        "--block-size", str(block), "--bits", bits, "-o", out] + list(extra),
                       check=True, capture_output=True)
        return self.read(out)[1]

    def render_file(self, arguments, stem="render"):
        """ondrel-render with the given arguments, writing into a new file whose path it returns."""
        out = self.path(stem)
        subprocess.run([self.render] + list(arguments) + ["-o", out], check=True, capture_output=True, cwd=self.scratch)
        return out


# Every send at 0, every pan in the middle: a strip's dry sound alone.
DRY_MIX = [f"0 set ch{k}_{p} 0" for k in range(1, 9) for p in ("rev", "dly", "pan")]

# A held, plain synth note: no filter sweep, no accent, sustain full.
PLAIN_SYNTH = ["0 set filter_envmod 0", "0 set env_sustain 1", "0 set env_decay 0.01", "0 set env_attack 0.003",
               "0 set filter_resonance 0", "0 set accent_level 0"]


def first_difference(x):
    return np.abs(np.diff(x))


class Report:
    def __init__(self):
        self.figures = {}   # name -> value
        self.rows = []      # (check, figure name, value text, unit, target text)

    @staticmethod
    def format(value):
        if not isinstance(value, float):
            return str(value)
        return f"{value:.4f}" if abs(value) < 0.1 else f"{value:.2f}"

    def add(self, check, name, value, unit="", target=""):
        key = f"{check}: {name}"
        self.figures[key] = value
        text = self.format(value)
        self.rows.append((key, text, unit, target))
        print(f"  {key:<62} {text:>10} {unit:<6} {target}", flush=True)


# ---------------------------------------------------------------------------------------------------------------
# 1. The same sound at every block size


def check_block_size(probe, report):
    """The demo (4 bars and its tail) at 16, 32 and 512 samples per block against 4096: RMS of the difference."""
    reference = probe.demo(44100, 4096, 4)
    for block in (16, 32, 512):
        y = probe.demo(44100, block, 4)
        report.add("1 blocks", f"demo at {block} against 4096", db(np.sqrt(np.mean((y - reference) ** 2))), "dBFS",
                   "< -100")


# ---------------------------------------------------------------------------------------------------------------
# 3. Accent gain on a note that still sounds


def check_accent_step(probe, report):
    """Two gated sine steps, the second accented, with a long release so the first still sounds when the second
    starts; and a slide into an accented step. The largest sample-to-sample step around the second step's start
    against the largest step of either note once settled."""
    rate = 44100
    for name, first in (("after a released note", "0 bass 0 48 1 0 0"), ("slid into", "0 bass 0 48 1 0 1")):
        timeline = DRY_MIX + PLAIN_SYNTH + ["0 set osc_waveform 1", "0 set filter_cutoff 20000", "0 set env_release 0.5",
                                            "0 set accent_level 1", "0 clear", first, "0 bass 1 48 1 1 0",
                                            "0 start", "0.24 stop"]
        y = probe.play(timeline, 0.5, rate)
        d = first_difference(y)
        lat = probe.latency or 0
        at = int(0.125 * rate) + lat  # step 1 at 120 BPM
        # The waveform's own steps: those of either note once it has settled (the accented one is louder).
        own = max(d[int(0.03 * rate) + lat:at - 64].max(), d[at + int(0.03 * rate):at + int(0.1 * rate)].max())
        moved = d[at - 64:at + 64].max()
        report.add("3 accent", f"{name}: step over the waveform's own", db(moved) - db(own), "dB", "<= 0")


# ---------------------------------------------------------------------------------------------------------------
# 4. DC at the synth's output


def check_dc(probe, report):
    """A held note (C2) through the default filter, sustain full: the mean over the second second. Then notes
    every 250 ms with a narrow pulse: the largest level below 10 Hz."""
    rate = 44100
    for name, wave, width in (("saw", 0, 0.5), ("pulse 0.27", 2, 0.27), ("pulse 0.1", 2, 0.1), ("square", 3, 0.5)):
        timeline = DRY_MIX + ["0 set env_sustain 1", f"0 set osc_waveform {wave}", f"0 set osc_pulsewidth {width}",
                              "0 on 1 36 64"]
        y = probe.play(timeline, 2.0, rate)
        # Weighted by a Hann window, so the part-cycle at the ends of the second does not pass for an offset.
        window = np.hanning(rate)
        mean = float(np.sum(y[rate:2 * rate] * window) / np.sum(window))
        report.add("4 DC", f"{name}: mean of a held note", mean * math.sqrt(2), "", "|x| < 0.001")
    # A note gated four times a second spreads its own skirt below 10 Hz; the sine shows how much of that any wave
    # has, without an offset to gate.
    sos = signal.butter(4, 10.0, fs=rate, output="sos")
    for name, wave, width in (("pulse 0.1", 2, 0.1), ("sine (the gate's own skirt)", 1, 0.5)):
        timeline = DRY_MIX + [f"0 set osc_waveform {wave}", f"0 set osc_pulsewidth {width}"]
        timeline += [f"{0.25 * i:.2f} on 1 36 64\n{0.25 * i + 0.2:.2f} off 1 36" for i in range(16)]
        y = probe.play(timeline, 5.0, rate)
        report.add("4 DC", f"{name}, a note every 250 ms: level below 10 Hz",
                   db(np.abs(signal.sosfiltfilt(sos, y * math.sqrt(2))).max()), "dBFS", "< -60")


# ---------------------------------------------------------------------------------------------------------------
# 5. Zipper noise: knobs that jump at block boundaries


def check_zipper(probe, report):
    """A held sine note; a knob jumps between two blocks. The largest step around the jump against the note's own,
    before the jump or once settled on the new setting."""
    rate, block = 44100, 512
    for name, move in (("distortion 0 to 0.25", "0.5 set synth_dist 0.25"), ("sustain 0.3 to 1", "0.5 set env_sustain 1")):
        timeline = DRY_MIX + PLAIN_SYNTH + ["0 set osc_waveform 1", "0 set filter_cutoff 20000", "0 set env_sustain 0.3",
                                            "0 set master_volume -6", "0 on 1 48 64", move]
        y = probe.play(timeline, 0.8, rate)
        d = first_difference(y)
        at = int(0.5 * rate)
        # The note's own steps, before the move and once it has settled on the new setting.
        own = max(d[int(0.2 * rate):at - block].max(), d[at + int(0.1 * rate):at + int(0.25 * rate)].max())
        moved = d[at - block:at + int(0.05 * rate)].max()
        report.add("5 zipper", f"{name}: step over the note's own", db(moved) - db(own), "dB", "<= 0")


# ---------------------------------------------------------------------------------------------------------------
# 2. Delay time or tempo moved while echoes ring


def check_delay(probe, report):
    """A sine note echoes with high feedback; the delay time (or the tempo, or the feedback) moves while an echo
    sounds. The largest sample-to-sample step after the move is compared with the largest step of the echo itself
    before the move. A new feedback is heard a delay time later, when what the loop wrote back comes round."""
    base = DRY_MIX + PLAIN_SYNTH + ["0 set osc_waveform 1", "0 set filter_cutoff 20000", "0 set ch1_dly 1",
                                    "0 set delay_feedback 0.9", "0 set master_volume -6",
                                    "0 on 1 48 64", "0.6 off 1 48"]
    rate, block = 44100, 512
    for name, move, after in (("3/16 to 1/4", "1.6 set delay_time 3", 0.1), ("120 to 126 BPM", "1.6 set bpm 126", 0.1),
                              ("feedback 0.9 to 0.3", "1.6 set delay_feedback 0.3", 0.5),
                              ("feedback 0.9 to 0", "1.6 set delay_feedback 0", 0.5)):
        y = probe.play(base + [move], 2.2, rate)
        d = first_difference(y)
        at = int(1.6 * rate)  # the move lands at the start of the block that holds this sample
        own = d[int(1.2 * rate):at - block].max()
        moved = d[at - block:at + int(after * rate)].max()
        report.add("2 delay", f"{name}: step at the move", db(moved), "dBFS")
        report.add("2 delay", f"{name}: step over the echo's own", db(moved) - db(own), "dB", "<= 0")


# ---------------------------------------------------------------------------------------------------------------
# 6. Hats and cymbal: aliasing, and the same sound at every rate

SQUARES = [204.0, 298.0, 366.0, 521.0, 602.0, 800.0]


def flatten_decay(y, rate, start, stop):
    """Divides out the exponential amplitude decay (fitted on 10 ms frames), leaving the steady resonated squares."""
    seg = y[int(start * rate):int(stop * rate)]
    frame = int(0.01 * rate)
    n = len(seg) // frame
    rms = np.sqrt(np.mean(seg[:n * frame].reshape(n, frame) ** 2, axis=1))
    t = (np.arange(n) + 0.5) * frame
    slope, intercept = np.polyfit(t, np.log(rms), 1)
    return seg / np.exp(slope * np.arange(len(seg)) + intercept)


def alias_ratio(x, rate, lines, above=5000.0, half_width=None):
    """Energy off the harmonic lines over energy on them, above `above` Hz (dB)."""
    n = len(x)
    w = signal.windows.blackmanharris(n)
    spectrum = np.abs(np.fft.rfft(x * w)) ** 2
    freqs = np.fft.rfftfreq(n, 1.0 / rate)
    bin_hz = rate / n
    half_width = half_width or 6 * bin_hz
    harmonic = np.zeros(len(freqs), dtype=bool)
    for f in lines:
        harmonic |= np.abs(freqs - f) <= half_width
    band = freqs >= above
    on = spectrum[band & harmonic].sum()
    off = spectrum[band & ~harmonic].sum()
    return power_db(off / on)


def square_lines(rate, fundamentals):
    nyquist = rate / 2
    lines = []
    for f in fundamentals:
        k = 1
        while k * f < nyquist:
            lines.append(k * f)
            k += 2
    return lines


def band_limited(y, rate, top=20000.0):
    if rate / 2 <= top * 1.02:
        return y
    sos = signal.butter(12, top, fs=rate, output="sos")
    return signal.sosfiltfilt(sos, y)


def true_peak(y, rate, oversampling=8):
    return np.abs(signal.resample_poly(y, oversampling, 1)).max()


def centroid(y, rate, low=20.0, high=20000.0):
    spectrum = np.abs(np.fft.rfft(y * np.hanning(len(y)))) ** 2
    freqs = np.fft.rfftfreq(len(y), 1.0 / rate)
    band = (freqs >= low) & (freqs <= min(high, rate / 2))
    return float((spectrum[band] * freqs[band]).sum() / spectrum[band].sum())


def check_hats(probe, report):
    """Open hat and cymbal hit from the drum sequencer at the longest decay. Aliasing: at 44.1 kHz, the energy that
    does not sit on an odd harmonic of the six squares, over the energy that does, above 5 kHz (with the decay divided
    out, over 30-300 ms). Consistency: true peak and spectral centroid (both within 20 Hz-20 kHz) at 48 and 96 kHz
    against 44.1 kHz."""
    for name, row, seconds in (("open hat", 3, 1.0), ("cymbal", 8, 2.5)):
        renders = {}
        for rate in (44100, 48000, 96000):
            timeline = DRY_MIX + ["0 clear", f"0 drum {row} 0 1 0 1", "0 set bpm 60", "0 start", "0.5 stop"]
            renders[rate] = probe.play(timeline, seconds, rate)
        y = renders[44100]
        steady = flatten_decay(y, 44100, 0.03, 0.3)
        report.add("6 hats", f"{name}: aliased / harmonic above 5 kHz, 44.1k",
                   alias_ratio(steady, 44100, square_lines(44100, SQUARES)), "dB", "< -30")
        reference = {}
        for rate, z in renders.items():
            limited = band_limited(z, rate)
            reference[rate] = (db(true_peak(limited, rate, 4 if rate < 60000 else 2)), centroid(limited, rate))
        for rate in (48000, 96000):
            report.add("6 hats", f"{name}: peak at {rate // 1000}k minus 44.1k", reference[rate][0] - reference[44100][0],
                       "dB", "within 0.5")
            report.add("6 hats", f"{name}: centroid at {rate // 1000}k over 44.1k",
                       100.0 * (reference[rate][1] / reference[44100][1] - 1.0), "%", "within 10")
        report.add("6 hats", f"{name}: centroid at 44.1k", reference[44100][1], "Hz")


# ---------------------------------------------------------------------------------------------------------------
# 7. Snare and clap noise level against the sample rate

NOISE_RATES = (22050, 44100, 48000, 88200, 96000, 176400, 192000)


def band_rms(y, rate, low, high):
    sos = signal.butter(8, [low, high], btype="bandpass", fs=rate, output="sos")
    return math.sqrt(np.mean(signal.sosfiltfilt(sos, y) ** 2))


def check_noise_level(probe, report):
    """Sixteen hits (channel 10) at each rate; the level is the RMS in 400 Hz-10 kHz (above the snare's tone, below
    the lowest Nyquist), relative to 44.1 kHz."""
    for name, note in (("snare", 38), ("clap", 39)):
        levels = {}
        for rate in NOISE_RATES:
            timeline = DRY_MIX + [f"{0.05 + 0.4 * i:.2f} on 10 {note} 127" for i in range(16)]
            y = probe.play(timeline, 6.6, rate)
            levels[rate] = db(band_rms(y, rate, 400.0, 10000.0))
        spread = [levels[r] - levels[44100] for r in NOISE_RATES]
        report.add("7 noise", f"{name}: level at 22.05k .. 192k against 44.1k",
                   " ".join(f"{s:+.2f}" for s in spread), "dB")
        report.add("7 noise", f"{name}: largest deviation", max(abs(s) for s in spread), "dB", "<= 0.5")


# ---------------------------------------------------------------------------------------------------------------
# 8. Retriggering a ringing kick, tom or conga


def check_retrigger(probe, report):
    """Two hits 62.5 ms apart. The largest sample-to-sample step around the second hit against the largest step of
    the first hit's onset (which starts from silence); and the same for the kink, the second difference, which leaves
    out the smooth slope of a sound that carries on under the new hit and keeps only what breaks."""
    rate = 44100
    for name, note in (("kick", 36), ("low tom", 41), ("high tom", 48), ("low conga", 64), ("high conga", 63)):
        y = probe.play(DRY_MIX + [f"0.1 on 10 {note} 127", f"0.1625 on 10 {note} 127"], 0.4, rate)
        d = first_difference(y)
        lat = probe.latency or 0
        first, second = int(0.1 * rate) + lat, int(0.1625 * rate) + lat
        onset = d[first - 2:first + int(0.002 * rate)].max()
        retrigger = d[second - 2:second + int(0.002 * rate)].max()
        report.add("8 retrigger", f"{name}: step at the re-hit", db(retrigger), "dBFS")
        report.add("8 retrigger", f"{name}: re-hit step over the onset's", db(retrigger) - db(onset), "dB", "<= 0")
        k = np.abs(np.diff(y, 2))
        kink_onset = k[first - 3:first + int(0.002 * rate)].max()
        kink_rehit = k[second - 3:second + int(0.002 * rate)].max()
        report.add("8 retrigger", f"{name}: re-hit kink over the onset's", db(kink_rehit) - db(kink_onset), "dB", "<= 0")


# ---------------------------------------------------------------------------------------------------------------
# 9. Limiter: true peak of the demo


def check_limiter(probe, report):
    y = probe.demo(44100, 512, 8)
    report.add("9 limiter", "demo true peak (8x oversampled)", max(db(true_peak(y[:, c], 44100)) for c in (0, 1)),
               "dBTP", "<= -0.30")
    clipped = int(np.sum(np.abs(y) >= np.float32(CEILING) * (1 - 1e-7)))
    report.add("9 limiter", "demo samples at the hard ceiling", clipped, "", "0")
    probe.play(["0 set master_volume 0"], 0.01)
    report.add("9 limiter", "latency reported at 44.1 kHz", probe.latency, "samples")


# ---------------------------------------------------------------------------------------------------------------
# 10. Oscillator aliasing


def strongest_alias(x, rate, f0):
    """Strongest spectral line that is not a harmonic of f0, relative to the fundamental (dB)."""
    n = len(x)
    w = signal.windows.blackmanharris(n)
    spectrum = np.abs(np.fft.rfft(x * w))
    freqs = np.fft.rfftfreq(n, 1.0 / rate)
    guard = 8 * rate / n
    harmonic = np.zeros(len(freqs), dtype=bool)
    k = 0
    while k * f0 < rate / 2 + guard:
        harmonic |= np.abs(freqs - k * f0) <= guard
        k += 1
    fundamental = spectrum[np.abs(freqs - f0) <= guard].max()
    return db(spectrum[~harmonic].max() / fundamental)


NOTES = (("C2", 36), ("C4", 60), ("C6", 84), ("C7", 96))


def note_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def check_oscillator(probe, report):
    """A held note through the synth with the filter wide open (resonance 0, no envelope), 1 s at 44.1 kHz, Blackman-
    Harris window: the strongest line that is not a harmonic, relative to the fundamental. Then the oscillator alone,
    which also shows the aliases near half the sample rate that the open filter takes out."""
    targets = {"C2": "< -70", "C4": "< -70", "C6": "< -55", "C7": "< -55"}
    rate = 44100
    for wave, label in ((0, "saw"), (3, "square"), (2, "pulse 0.1")):
        for name, note in NOTES:
            f = note_hz(note)
            timeline = DRY_MIX + PLAIN_SYNTH + [f"0 set osc_waveform {wave}", "0 set osc_pulsewidth 0.1",
                                                "0 set filter_cutoff 20000", "0 set master_volume -6", f"0 on 1 {note} 64"]
            y = probe.play(timeline, 1.3, rate)[int(0.2 * rate):int(1.2 * rate)]
            report.add("10 oscillator", f"synth, {label} {name}: strongest alias", strongest_alias(y, rate, f), "dB",
                       targets[name] if wave == 0 else "")
    for name, note in NOTES:
        f = note_hz(note)
        x = probe.oscillator(0, f, 1.1, rate)[4410:]
        report.add("10 oscillator", f"oscillator alone, saw {name}: strongest alias", strongest_alias(x, rate, f), "dB")


# ---------------------------------------------------------------------------------------------------------------
# 11. Filter resonance


def band_limited_saw(f0, rate, seconds, amplitude=1.0):
    t = np.arange(int(seconds * rate)) / rate
    y = np.zeros_like(t)
    k = 1
    while k * f0 < rate / 2:
        y += np.sin(2 * np.pi * k * f0 * t) * (-1) ** (k + 1) / k
        k += 1
    return amplitude * (-2 / np.pi) * y  # rising ramp from -1 to +1, like the oscillator's


def harmonic_gains(y, x, rate, f0, count):
    """Output over input magnitude, in dB, at the first `count` harmonics."""
    n = len(y)
    w = signal.windows.blackmanharris(n)
    Y = np.abs(np.fft.rfft(y * w))
    X = np.abs(np.fft.rfft(x * w))
    freqs = np.fft.rfftfreq(n, 1.0 / rate)
    gains = []
    for k in range(1, count + 1):
        i = int(round(k * f0 * n / rate))
        gains.append(20 * np.log10(Y[i - 2:i + 3].max() / X[i - 2:i + 3].max()))
    return gains


def ringing_time(y, rate, start, drop_db=60.0):
    """Seconds from `start` until the ringing about the settled value stays drop_db below its largest swing."""
    seg = y[start:]
    settled = np.mean(seg[-int(0.01 * rate):])
    frame = int(0.002 * rate)  # a couple of cycles at the cutoff
    n = len(seg) // frame
    envelope = np.abs(seg[:n * frame] - settled).reshape(n, frame).max(axis=1)
    above = np.nonzero(envelope > envelope.max() * 10 ** (-drop_db / 20))[0]
    return (above[-1] + 1) * frame / rate if len(above) else 0.0


def check_filter(probe, report):
    """The ladder alone with a 1 kHz cutoff. Ringing: a full-scale saw edge (a step from +1 to -1 that then holds)
    rings until 60 dB below its largest swing. Peak: a full-scale 55 Hz saw; the largest gain of any harmonic over
    the gain of the fundamental. Lower half: the same harmonic gains (up to 5 kHz) at resonance 0, 0.25 and 0.5,
    to compare with an earlier run (--compare)."""
    rate = 44100
    step = np.concatenate([np.ones(int(0.1 * rate)), -np.ones(int(0.6 * rate))])
    saw = band_limited_saw(55.0, rate, 1.2)
    for resonance in (0.0, 0.25, 0.5, 0.75, 0.9, 1.0):
        y = probe.filter(step, rate, 1000.0, resonance)
        report.add("11 filter", f"resonance {resonance}: ringing after a saw edge", 1000 * ringing_time(y, rate, int(0.1 * rate)),
                   "ms", ">= 100" if resonance == 1.0 else "")
        y = probe.filter(saw, rate, 1000.0, resonance)
        gains = harmonic_gains(y[int(0.2 * rate):], saw[int(0.2 * rate):], rate, 55.0, 90)
        report.add("11 filter", f"resonance {resonance}: resonant peak over the pass band", max(gains) - gains[0], "dB",
                   ">= 20" if resonance == 1.0 else "")
        if resonance <= 0.5:
            report.figures[f"11 filter: resonance {resonance}: harmonic gains"] = gains

    # How long full resonance rings at low cutoffs: a quiet saw edge (the saturator stays linear), until 60 dB under
    # its largest swing, in seconds and in cycles of the cutoff.
    for cutoff in (60.0, 125.0, 180.0, 250.0, 500.0, 1000.0):
        edge = 0.1 * np.concatenate([np.ones(int(0.1 * rate)), -np.ones(int((1.0 + 400.0 / cutoff) * rate))])
        y = probe.filter(edge, rate, cutoff, 1.0)
        t60 = ringing_time(y, rate, int(0.1 * rate))
        report.add("11 filter", f"resonance 1, cutoff {cutoff:.0f} Hz: T60", t60, "s",
                   "<= 1.05" if cutoff < 200 else "")
        report.add("11 filter", f"resonance 1, cutoff {cutoff:.0f} Hz: T60 in cycles", t60 * cutoff, "cycles",
                   ">= 300" if cutoff >= 250 else "")

    # Bounded and settling at every rate and drive: a loud saw, then silence long enough for the slowest ring.
    worst, tail = 0.0, 0.0
    for rate in (22050, 44100, 96000, 192000):
        for cutoff in (60.0, 1000.0, 9000.0, 20000.0):
            loud = np.concatenate([4 * band_limited_saw(110.0, rate, 0.3), np.zeros(int((1 + 800 / cutoff) * rate))])
            for drive in (1.0, 10.0):
                y = probe.filter(loud, rate, cutoff, 1.0, drive)
                worst = max(worst, float(np.abs(y).max()))
                tail = max(tail, float(np.abs(y[-int(0.1 * rate):]).max()))
    report.add("11 filter", "largest output, resonance 1, any rate/drive/cutoff", worst, "", "bounded")
    report.add("11 filter", "left 1 s + 800 cycles of the cutoff after the input", db(tail), "dBFS", "decays")


def compare_lower_half(report, before):
    for resonance in (0.0, 0.25, 0.5):
        key = f"11 filter: resonance {resonance}: harmonic gains"
        if key in before and key in report.figures:
            b, a = np.array(before[key]), np.array(report.figures[key])
            keep = b > b[0] - 60  # harmonics the filter still lets through
            report.add("11 filter", f"resonance {resonance}: largest change of a harmonic's gain",
                       float(np.abs(a - b)[keep].max()), "dB", "<= 1")


# ---------------------------------------------------------------------------------------------------------------
# 12. Master dynamics: the glue and the limiter, as the demo plays and when every fader is pushed

# Every strip and the master at +6 dB.
HOT = [f"0 set ch{k}_vol 6" for k in range(1, 9)] + ["0 set master_volume 6"]


def beat_swings(reduction, rate, seconds, beat=0.5):
    """The largest minus the smallest gain reduction within each beat (dB)."""
    step = int(beat * rate)
    return np.array([reduction[b:b + step].max() - reduction[b:b + step].min()
                     for b in range(0, int(seconds * rate) - step + 1, step)])


def check_dynamics(probe, report):
    """The demo, 8 bars at 120 BPM, as it is and with every strip and the master at +6 dB ("hot"), rendered a sample
    per block so the glue's and the limiter's gains are known at every sample. What goes in is the stems' sum before
    the master (times the master gain); reductions are in dB; a beat's swing is its largest minus its smallest
    reduction; the loudness is the RMS of the output over the 8 bars."""
    rate, seconds = 44100, 16
    for name, settings, master in (("demo", [], 0.0), ("hot", HOT, 6.0)):
        y, stems, gains = probe.play(settings + ["0 start", f"{seconds} stop"], seconds + 1, rate, block=1,
                                     channel=None, stems=True, gains=True)
        into = np.stack([stems[:, 0::2].sum(axis=1), stems[:, 1::2].sum(axis=1)], axis=1) * 10 ** (master / 20)
        n = seconds * rate
        glue = -20 * np.log10(np.maximum(gains[:n, 0], 1e-30))
        limit = -20 * np.log10(np.maximum(gains[:n, 1], 1e-30))
        total = glue + limit
        hot = name == "hot"
        check = "12 dynamics"
        report.add(check, f"{name}: true peak going in", max(db(true_peak(into[:, c], rate)) for c in (0, 1)), "dBTP")
        report.add(check, f"{name}: glue's median reduction", float(np.median(glue)), "dB")
        report.add(check, f"{name}: limiter's largest reduction", float(limit.max()), "dB")
        report.add(check, f"{name}: limiter's reduction 95 % of the time", float(np.percentile(limit, 95)), "dB",
                   "<= 6" if hot else "")
        report.add(check, f"{name}: time the limiter takes over 6 dB", float(100 * np.mean(limit > 6)), "%")
        report.add(check, f"{name}: limiter's median swing within a beat", float(np.median(beat_swings(limit, rate, seconds))),
                   "dB")
        swings = beat_swings(total, rate, seconds)
        report.add(check, f"{name}: glue and limiter, median swing within a beat", float(np.median(swings)), "dB",
                   "<= 3" if hot else "<= 1.5")
        report.add(check, f"{name}: glue and limiter, largest swing within a beat", float(swings.max()), "dB")
        report.add(check, f"{name}: true peak out", max(db(true_peak(y[:, c], rate)) for c in (0, 1)), "dBTP", "<= -0.30")
        report.add(check, f"{name}: loudness (RMS of the 8 bars)", power_db(np.mean(y[:n] ** 2)), "dBFS")


# ---------------------------------------------------------------------------------------------------------------
# 13. The top octave at 44.1 and 96 kHz

THIRD_OCTAVES = (6300, 8000, 10000, 12500, 16000, 18000)
STEM_NAMES = ("synth", "kick", "snare", "hats", "clap", "toms", "cymbal", "perc", "reverb", "delay")

# Every voice of the kit over the demo: the toms, congas, cymbal and the percussion from MIDI, between the beats, in
# twelve rounds. A noise voice hit once gives a band level that is off by a few dB either way from one noise sequence
# to the next (the rimshot's 6.3 kHz band +5.8 dB at 96 kHz from one hit, +0.6 dB over 24); four rounds still left the
# percussion's bands 1 to 2.4 dB apart from one render to the other (6.3 and 12.5 kHz), twelve bring that under a dB.
ROUNDS = 12
EVERY_VOICE = ["0 start", f"{0.5 + 3.25 * ROUNDS:.2f} stop"] + [f"{0.37 + 0.25 * i:.3f} on 10 {note} 127"
                                          for i, note in enumerate(ROUNDS * (41, 45, 48, 49, 37, 56, 64, 65, 63, 70, 75, 46, 39))]


def band_level(y, rate, low, high):
    """Power in [low, high] Hz from a Welch spectrum, in dB; the same frequency resolution at every rate."""
    freqs, psd = signal.welch(y, rate, nperseg=int(rate * 0.1), axis=0)
    band = (freqs >= low) & (freqs <= high)
    return power_db(np.sum(psd[band]) * (freqs[1] - freqs[0]))


def third_octave_levels(y, rate):
    return [band_level(y, rate, f * 2 ** (-1 / 6), min(f * 2 ** (1 / 6), 20000.0)) for f in THIRD_OCTAVES]


def check_top_octave(probe, report):
    """The demo with every other voice of the kit hit once between its beats, at 44.1 and 96 kHz: each stem before the
    master, in the third octaves around 6.3 to 18 kHz (the top one cut at 20 kHz), 96 kHz minus 44.1 kHz. Bands more
    than 60 dB under the stem's whole level (20 Hz to 20 kHz) are left out of the target (their differences are still
    printed): at any sane listening level a third octave that far under its own stem is under the threshold of hearing
    from 12.5 kHz up, and masked by the rest of the mix below that. Then the demo's own mix, its 11.3-20 kHz
    octave."""
    renders = {}
    for rate in (44100, 96000):
        _, stems = probe.play(EVERY_VOICE, 2.0 + 3.25 * ROUNDS, rate, channel=None, stems=True)
        renders[rate] = stems
    worst = 0.0
    for k, name in enumerate(STEM_NAMES):
        mono = {rate: renders[rate][:, 2 * k] + renders[rate][:, 2 * k + 1] for rate in renders}
        levels = {rate: third_octave_levels(mono[rate], rate) for rate in renders}
        whole = band_level(mono[44100], 44100, 20.0, 20000.0)
        if whole < -150:
            continue
        differences = [(b, a) for b, a in zip(levels[96000], levels[44100]) if a > whole - 60]
        text = " ".join(f"{b - a:+.1f}" for b, a in zip(levels[96000], levels[44100]))
        report.add("13 top octave", f"{name}: 6.3 8 10 12.5 16 18 kHz, 96k minus 44.1k", text, "dB")
        if differences:
            largest = max(abs(b - a) for b, a in differences)
            worst = max(worst, largest)
            report.add("13 top octave", f"{name}: largest difference", largest, "dB", "<= 1")
    report.add("13 top octave", "every stem: largest difference", worst, "dB", "<= 1")
    mixes = {rate: probe.demo(rate) for rate in (44100, 96000)}
    octave = {rate: band_level(mixes[rate][:, 0] + mixes[rate][:, 1], rate, 11300.0, 20000.0) for rate in mixes}
    report.add("13 top octave", "demo mix, 11.3-20 kHz, 96k minus 44.1k", octave[96000] - octave[44100], "dB")


# ---------------------------------------------------------------------------------------------------------------
# 14 to 16. The drum voices' LEVEL, TONE and endings

# name, MIDI note, parameter name, has a tone control
DRUMS = (("kick", 36, "kick", True), ("snare", 38, "snare", True), ("closed hat", 42, "closedhat", True),
         ("open hat", 46, "openhat", True), ("clap", 39, "clap", True), ("low tom", 41, "lowtom", True),
         ("mid tom", 45, "midtom", True), ("high tom", 48, "hightom", True), ("cymbal", 49, "cymbal", True),
         ("rimshot", 37, "rimshot", True), ("cowbell", 56, "cowbell", True), ("low conga", 64, "lowconga", True),
         ("mid conga", 65, "midconga", True), ("high conga", 63, "highconga", True), ("maracas", 70, "maracas", False),
         ("claves", 75, "claves", False))

# The master low enough that no hit reaches the glue or the limiter: what is measured is the voice.
QUIET_MASTER = DRY_MIX + ["0 set master_volume -12"]


def hit(probe, note, settings=(), seconds=3.0, velocity=127, rate=44100):
    y = probe.play(QUIET_MASTER + list(settings) + [f"0.05 on 10 {note} {velocity}"], seconds, rate)
    return y


def check_drum_level(probe, report):
    """One hit of each voice at LEVEL 0 dB and +6 dB: how much the peak (4x oversampled) rises."""
    worst = 0.0
    for name, note, parameter, _ in DRUMS:
        seconds = 3.0 if parameter == "cymbal" else 1.5
        plain = hit(probe, note, seconds=seconds)
        loud = hit(probe, note, [f"0 set drum_{parameter}_level 6"], seconds=seconds)
        rise = db(true_peak(loud, 44100, 4)) - db(true_peak(plain, 44100, 4))
        worst = max(worst, abs(rise - 6.0))
        report.add("14 level", f"{name}: peak at +6 dB over 0 dB", rise, "dB", "6 +- 0.5")
    report.add("14 level", "every voice: largest distance from +6 dB", worst, "dB", "<= 0.5")


def check_drum_tone(probe, report):
    """One hit of each voice with a TONE at 0, 0.25, 0.5, 0.75 and 1: the hit's integrated level (its energy) against
    tone 0.5.
    And the rimshot's body, the band around 400 Hz, at tone 1 against 0.5."""
    worst = 0.0
    for name, note, parameter, has_tone in DRUMS:
        if not has_tone:
            continue
        seconds = 3.0 if parameter == "cymbal" else 1.5
        levels = {}
        for tone in (0.0, 0.25, 0.5, 0.75, 1.0):
            y = hit(probe, note, [f"0 set drum_{parameter}_tone {tone}"], seconds=seconds)
            levels[tone] = y
        energy = {tone: power_db(np.sum(y ** 2)) - power_db(np.sum(levels[0.5] ** 2)) for tone, y in levels.items()}
        worst = max([worst] + [abs(e) for e in energy.values()])
        report.add("15 tone", f"{name}: level at tone 0, 0.25, 0.75, 1 against 0.5",
                   " ".join(f"{energy[t]:+.2f}" for t in (0.0, 0.25, 0.75, 1.0)), "dB", "+-1.5")
        if parameter == "rimshot":
            body = {tone: band_level(levels[tone], 44100, 300.0, 530.0) for tone in (0.5, 1.0)}
            report.add("15 tone", "rimshot: 400 Hz body at tone 1 against 0.5", body[1.0] - body[0.5], "dB", ">= -10")
    report.add("15 tone", "every voice: largest level change", worst, "dB", "<= 1.5")


def check_drum_endings(probe, report):
    """One hit of each voice at DECAY 0, 0.5 and 1, at full and at low velocity: where it stops, the level of its last
    0.1 ms against its peak; and over how long it fell from 60 dB above that to the end."""
    rate = 44100
    worst = -200.0
    for name, note, parameter, _ in DRUMS:
        results = []
        for decay in (0.0, 0.5, 1.0):
            for velocity in (127, 20):
                seconds = {0.0: 1.0, 0.5: 3.0, 1.0: 6.0}[decay]
                y = hit(probe, note, [f"0 set drum_{parameter}_decay {decay}"], seconds, velocity)
                sounding = np.nonzero(y)[0]
                if len(sounding) == 0 or sounding[-1] >= len(y) - 1:
                    results.append((0.0, "still sounding"))
                    continue
                end = sounding[-1] + 1
                peak = np.abs(y).max()
                edge = np.abs(y[max(0, end - int(0.0001 * rate)):end]).max()
                results.append((db(edge) - db(peak), f"{(end - sounding[0]) / rate * 1000:.0f} ms"))
        level = max(r[0] for r in results)
        worst = max(worst, level)
        report.add("16 endings", f"{name}: level where it stops, re its peak (worst of 6)", level, "dB", "<= -90")
    report.add("16 endings", "every voice: level where it stops", worst, "dB", "<= -90")


# ---------------------------------------------------------------------------------------------------------------
# 17. Integer exports: rounding and dither


def quiet_demo_preset(path, master_db):
    """A preset that is the demo with the master turned down (every other value its default)."""
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<OndrelState version="4" presetName="Quiet">\n'
                f'  <OndrelParameters>\n    <PARAM id="master_volume" value="{master_db}"/>\n  </OndrelParameters>\n'
                '</OndrelState>\n')


def check_dither(probe, report):
    """The demo with the master at -54 dB, so its tails pass below one 16-bit step, rendered as 32-bit float, 16-bit
    and 24-bit. Errors in steps (LSB) of each integer format: their mean, their RMS in dBFS, how far their spectrum
    strays from flat (octave bands from 63 Hz to 16 kHz, the loudest less the quietest), and below one step of signal
    the error's correlation with the signal and its level against the error where the signal is loud. Where the float
    render is exactly zero the integer files must be too."""
    preset = os.path.join(probe.scratch, "quiet.ondrel")
    quiet_demo_preset(preset, -54)
    rate = 44100
    common = ["--preset", preset, "--bars", "8", "--tail", "6", "--sample-rate", str(rate)]
    x = Probe.read(probe.render_file(common + ["--bits", "32f"], "float"))[1]
    for bits, scale in ((16, 32768.0), (24, 8388608.0)):
        q = Probe.read(probe.render_file(common + ["--bits", str(bits)], f"int{bits}"))[1]
        if bits == 24:
            q = q / 256.0  # scipy reads 24-bit files as 32-bit integers
        target = x * scale
        error = q - target
        check = "17 dither"
        report.add(check, f"{bits}-bit: mean error", float(error.mean()), "LSB", "0 +- 0.01")
        report.add(check, f"{bits}-bit: error RMS", db(np.sqrt(np.mean(error ** 2)) / scale), "dBFS")
        silent = x == 0.0
        report.add(check, f"{bits}-bit: samples not zero where the float render is", int(np.sum(q[silent] != 0)), "",
                   "0")
        if bits != 16:
            continue
        e = error[:, 0]
        freqs, psd = signal.welch(e, rate, nperseg=8192)
        octaves = [power_db(psd[(freqs >= f / math.sqrt(2)) & (freqs < f * math.sqrt(2))].mean())
                   for f in (63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000)]
        report.add(check, "16-bit: error spectrum, loudest octave less quietest", max(octaves) - min(octaves), "dB",
                   "<= 1.5")
        s = target[:, 0]
        small = (np.abs(s) < 1.0) & (s != 0.0)
        loud = np.abs(s) > 16.0
        if small.sum() > 1000 and loud.sum() > 1000:
            report.add(check, "16-bit below 1 LSB: error's correlation with the signal",
                       float(np.corrcoef(e[small], s[small])[0, 1]), "", "|r| < 0.05")
            report.add(check, "16-bit: error below 1 LSB against error where loud",
                       power_db(np.mean(e[small] ** 2) / np.mean(e[loud] ** 2)), "dB", "within 1")


# ---------------------------------------------------------------------------------------------------------------
# 18. The sequence as MIDI: rolls and rows switched to another voice


def roll_preset(path):
    """A pattern with rolls of 2, 3 and 4 hits on swung steps and two rows that play their other voice."""
    def track(row, active, ratchets=None, voice=None):
        steps = ["1" if s in active else "0" for s in range(16)]
        text = f'      <Track index="{row}" active="{" ".join(steps)}" level="{" ".join(["1.000"] * 16)}"'
        if ratchets:
            text += f' ratchets="{" ".join(str(ratchets.get(s, 1)) for s in range(16))}"'
        if voice is not None:
            text += f' voice="{voice}"'
        return text + "/>\n"
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<OndrelState version="4" presetName="Rolls">\n'
                '  <OndrelParameters>\n    <PARAM id="swing" value="62.5"/>\n  </OndrelParameters>\n'
                '  <Patterns chain="0" mode="pattern" selected="0">\n'
                '    <Drum index="0" length="16">\n'
                + track(0, {0, 4, 8, 12}, {12: 4})
                + track(1, {4, 12, 15}, {15: 3})
                + track(2, {1, 3, 5, 7, 9, 11, 13, 15}, {3: 2, 7: 3, 11: 4})
                + track(5, {2, 10}, {10: 3}, voice=11)
                + track(9, {6, 14}, {14: 2}, voice=15)
                + '    </Drum>\n  </Patterns>\n</OndrelState>\n')


def check_midi_export(probe, report):
    """The rolls pattern rendered by the sequencer with --midi-out, then the MIDI file alone through the MIDI input:
    the largest difference between the two renders (0 when every hit sounds on its sample with its voice)."""
    preset = os.path.join(probe.scratch, "rolls.ondrel")
    roll_preset(preset)
    midi = os.path.join(probe.scratch, "rolls.mid")
    for rate in (44100, 96000):
        common = ["--bars", "2", "--tail", "1", "--sample-rate", str(rate), "--bits", "32f"]
        a = Probe.read(probe.render_file(["--preset", preset, "--midi-out", midi] + common, "sequenced"))[1]
        b = Probe.read(probe.render_file(["--preset", preset, "--midi", midi, "--no-sequencer"] + common, "played"))[1]
        n = min(len(a), len(b))
        report.add("18 midi", f"{rate // 1000}k: sequenced against its MIDI file played back, largest difference",
                   db(np.abs(a[:n] - b[:n]).max()), "dBFS", "silence (-600)")


# ---------------------------------------------------------------------------------------------------------------

CHECKS = {
    "blocks": check_block_size,
    "delay": check_delay,
    "hats": check_hats,
    "noise": check_noise_level,
    "retrigger": check_retrigger,
    "limiter": check_limiter,
    "oscillator": check_oscillator,
    "filter": check_filter,
    "accent": check_accent_step,
    "dc": check_dc,
    "zipper": check_zipper,
    "dynamics": check_dynamics,
    "topoctave": check_top_octave,
    "level": check_drum_level,
    "tone": check_drum_tone,
    "endings": check_drum_endings,
    "dither": check_dither,
    "midi": check_midi_export,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("checks", nargs="*", help=", ".join(CHECKS))
    parser.add_argument("--build-dir", default=os.environ.get("ONDREL_BUILD_DIR", os.path.join(ROOT, "build")))
    parser.add_argument("--save", help="write the figures to this JSON file")
    parser.add_argument("--compare", help="print the figures of this earlier JSON file beside today's")
    args = parser.parse_args()

    unknown = [c for c in args.checks if c not in CHECKS]
    if unknown:
        parser.error(f"unknown check {unknown[0]}; the checks are {', '.join(CHECKS)}")

    probe = Probe(args.build_dir)
    report = Report()
    for name in args.checks or CHECKS:
        print(f"{name}:", flush=True)
        CHECKS[name](probe, report)

    before = None
    if args.compare:
        with open(args.compare) as f:
            before = json.load(f)
        compare_lower_half(report, before)

    if args.save:
        with open(args.save, "w") as f:
            json.dump(report.figures, f, indent=1)

    if before is not None:
        print("\nbefore -> now")
        for key, text, unit, target in report.rows:
            old = before.get(key)
            if isinstance(old, list):
                continue
            old_text = "-" if old is None else Report.format(old)
            print(f"  {key:<62} {old_text:>10} -> {text:>10} {unit:<6} {target}")


if __name__ == "__main__":
    main()
