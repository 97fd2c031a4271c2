#include "dsp/SynthVoice.h"

#include "dsp/SameBits.h"
#include "dsp/TableExp2.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{
constexpr int allSoundOffController = 120;
constexpr int allNotesOffController = 123;
constexpr int accentVelocity = 100;
constexpr double dcBlockerHz = 5.0;
constexpr float settingsGlideMs = 10.0f;
constexpr float accentGlideMs = 2.0f; // time constant of the accent gain on a note that still sounds
} // namespace

void SynthVoice::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    settingsApplied = false; // the coefficients depend on the rate

    oscillator.prepare (sampleRate, blockSize);
    filter.prepare (sampleRate, blockSize);
    ampEnvelope.prepare (sampleRate, blockSize);
    filterEnvelope.prepare (sampleRate, blockSize);

    const auto glide = OnePoleSmoother::coefficientFor (sampleRate, settingsGlideMs);
    for (auto* smoother : { &cutoff, &tuneRatio, &pulseWidth, &resonance, &drive, &sustain })
        smoother->coefficient = glide;
    accentGain.coefficient = OnePoleSmoother::coefficientFor (sampleRate, accentGlideMs);
    dcBlockerCoefficient = static_cast<float> (std::exp (-2.0 * std::numbers::pi * dcBlockerHz / sampleRate));
    snapSmoothing();

    reset();
}

void SynthVoice::reset()
{
    oscillator.reset();
    filter.reset();
    dcBlockerInput = 0.0f;
    dcBlockerOutput = 0.0f;
    ampEnvelope.reset();
    filterEnvelope.reset();
    sliding = false;
    gateHeld = false;
    accentGain.target = 1.0f;
    accentGain.snapToTarget();
    heldCount = 0;
}

namespace
{
bool sameSettings (const SynthVoice::Settings& a, const SynthVoice::Settings& b) noexcept
{
    return a.waveform == b.waveform && sameBits (a.tune, b.tune) && sameBits (a.pulseWidth, b.pulseWidth)
        && sameBits (a.cutoff, b.cutoff) && sameBits (a.resonance, b.resonance) && sameBits (a.drive, b.drive)
        && sameBits (a.envMod, b.envMod) && sameBits (a.attack, b.attack) && sameBits (a.decay, b.decay)
        && sameBits (a.sustain, b.sustain) && sameBits (a.release, b.release) && sameBits (a.accentLevel, b.accentLevel)
        && sameBits (a.slideTime, b.slideTime);
}
} // namespace

void SynthVoice::setSettings (const Settings& settings)
{
    // The engine hands them over every block and the knobs mostly stand still: the same settings again would set
    // every target and coefficient to what it already is, at the price of a few exponentials per block.
    if (settingsApplied && sameSettings (settings, appliedSettings))
        return;
    appliedSettings = settings;
    settingsApplied = true;

    oscillator.setWaveform (settings.waveform);
    tuneRatio.target = std::exp2 (settings.tune / 12.0f);
    pulseWidth.target = settings.pulseWidth;
    cutoff.target = settings.cutoff;
    resonance.target = settings.resonance;
    drive.target = settings.drive;
    filterEnvelope.setAmount (settings.envMod);

    ampEnvelope.setAttack (settings.attack);
    ampEnvelope.setDecay (settings.decay);
    filterEnvelope.setDecay (settings.decay);
    sustain.target = settings.sustain;
    ampEnvelope.setRelease (settings.release);

    accentLevel = settings.accentLevel;
    slideTime = settings.slideTime;
    settingsSettled = false;
}

void SynthVoice::snapSmoothing() noexcept
{
    for (auto* smoother : { &cutoff, &tuneRatio, &pulseWidth, &resonance, &drive, &sustain })
        smoother->snapToTarget();
    oscillator.setPulseWidth (pulseWidth.current);
    filter.setResonance (resonance.current);
    filter.setDrive (drive.current);
    ampEnvelope.setSustain (sustain.current);
    settingsSettled = false;
}

void SynthVoice::stepSmoothers() noexcept
{
    // Most of the time no knob moves: a settled smoother's step would change nothing.
    if (settingsSettled)
        return;

    cutoff.step();
    if (! tuneRatio.isSettled())
        tuneRatio.step();
    if (! pulseWidth.isSettled())
        oscillator.setPulseWidth (pulseWidth.step());
    if (! resonance.isSettled())
        filter.setResonance (resonance.step());
    if (! drive.isSettled())
        filter.setDrive (drive.step());
    if (! sustain.isSettled())
        ampEnvelope.setSustain (sustain.step());

    settingsSettled = allSettled();
}

bool SynthVoice::allSettled() const noexcept
{
    return cutoff.isSettled() && tuneRatio.isSettled() && pulseWidth.isSettled() && resonance.isSettled()
           && drive.isSettled() && sustain.isSettled();
}

void SynthVoice::skipSmoothers (int numSamples) noexcept
{
    if (settingsSettled)
        return;

    for (auto* smoother : { &cutoff, &tuneRatio, &pulseWidth, &resonance, &drive, &sustain })
        smoother->skip (numSamples);
    oscillator.setPulseWidth (pulseWidth.current);
    filter.setResonance (resonance.current);
    filter.setDrive (drive.current);
    ampEnvelope.setSustain (sustain.current);
    settingsSettled = allSettled();
}

float SynthVoice::noteToFrequency (int note) noexcept
{
    return 440.0f * std::exp2 (static_cast<float> (note - 69) / 12.0f);
}

void SynthVoice::startNote (int note, bool legato, bool accent)
{
    const float f = noteToFrequency (note);

    if (legato && gateHeld)
    {
        slideTarget = f;
        sliding = true;
        const float slideSamples = static_cast<float> (sampleRate) * slideTime;
        glideRatio = std::pow (f / std::max (1.0f, currentFrequency), 1.0f / std::max (1.0f, slideSamples));

        // A ratio that rounds to exactly 1 could never move; the pitch is within a few cents, so land at once
        // rather than stay short of the target for the rest of the note.
        if (glideRatio == 1.0f)
        {
            sliding = false;
            currentFrequency = f;
        }
    }
    else
    {
        currentFrequency = f;
        sliding = false;
        // A note still sounding glides to its new gain; from silence the note starts on it.
        accentGain.target = accent ? 1.0f + 0.6f * accentLevel : 1.0f;
        if (! ampEnvelope.isActive())
            accentGain.snapToTarget();
        ampEnvelope.noteOn();
        filterEnvelope.trigger (accent, accentLevel, resonance.current);
    }

    lastNote = note;
    gateHeld = true;
}

void SynthVoice::releaseNote()
{
    ampEnvelope.noteOff();
    sliding = false;
    gateHeld = false;
}

void SynthVoice::render (float* out, int numSamples, const juce::MidiBuffer& midi, int startSample)
{
    auto event = midi.findNextSamplePosition (startSample);
    const auto end = midi.cend();

    for (int i = 0; i < numSamples;)
    {
        for (; event != end; ++event)
        {
            const auto metadata = *event;
            if (metadata.samplePosition > startSample + i)
                break;
            handleMidiEvent (metadata.data, metadata.numBytes);
        }

        const int until = event != end ? std::min (numSamples, (*event).samplePosition - startSample) : numSamples;

        // Idle: everything stays frozen, so the next note picks up the oscillator where this one left it. Only the
        // settings glide on, up to the next MIDI event; a settled smoother skips its steps.
        if (! ampEnvelope.isActive())
        {
            skipSmoothers (until - i);
            i = until;
            continue;
        }

        i += renderStretch (out + i, std::min (until - i, DiodeLadderFilter::maxStretch));
    }
}

int SynthVoice::renderStretch (float* out, int maxSamples) noexcept
{
    // The ladder works a stretch at a time, so what feeds it is gathered first. A stretch ends where the
    // amplifier falls idle, and a setting still gliding (which may move the resonance or the drive) may only
    // step on its first sample, so the ladder sees the same resonance and drive throughout.
    std::array<float, DiodeLadderFilter::maxStretch> source, cutoffs, amp, gain;
    int n = 0;
    while (n < maxSamples && (n == 0 || settingsSettled))
    {
        stepSmoothers();

        if (sliding)
        {
            currentFrequency *= glideRatio;
            if ((glideRatio > 1.0f && currentFrequency >= slideTarget)
                || (glideRatio < 1.0f && currentFrequency <= slideTarget))
            {
                currentFrequency = slideTarget;
                sliding = false;
            }
        }

        const auto j = static_cast<size_t> (n);
        oscillator.setFrequency (tuneRatio.current * currentFrequency);
        source[j] = oscillator.process();
        // An envelope value of 1 opens the filter by five octaves.
        cutoffs[j] = tableExp2 (5.0f * filterEnvelope.process()) * cutoff.current;
        amp[j] = ampEnvelope.process();
        gain[j] = accentGain.step();
        ++n;

        if (! ampEnvelope.isActive())
            break;
    }

    // What the saturating ladder makes of an uneven wave carries an offset; it is taken out before the amplifier, so
    // the notes never gate it into thumps. The blocker takes each sample as the ladder hands it over, its memories in
    // registers.
    float lastInput = dcBlockerInput, lastOutput = dcBlockerOutput;
    const float pole = dcBlockerCoefficient;
    filter.processStretch (source.data(), cutoffs.data(), n, [&] (size_t j, float filtered)
    {
        const float y = filtered - lastInput + pole * lastOutput;
        lastInput = filtered;
        lastOutput = y;
        out[j] += amp[j] * y * gain[j];
    });
    dcBlockerInput = lastInput;
    dcBlockerOutput = lastOutput;
    return n;
}

void SynthVoice::handleMidiEvent (const juce::uint8* data, int numBytes)
{
    if (numBytes < 3)
        return;

    const int status = data[0] & 0xf0;
    const int first = data[1] & 0x7f;
    const int second = data[2] & 0x7f;

    if (status == 0x90 && second > 0)
        midiNoteOn (first, second);
    else if (status == 0x80 || status == 0x90)
        midiNoteOff (first);
    else if (status == 0xb0 && (first == allNotesOffController || first == allSoundOffController))
    {
        heldCount = 0;
        releaseNote();
    }
}

void SynthVoice::midiNoteOn (int note, int velocity)
{
    const bool accent = velocity >= accentVelocity;
    const bool legato = heldCount > 0 && gateHeld;

    forgetHeldNote (note);
    if (heldCount < maxHeldNotes)
        heldNotes[(size_t) heldCount++] = note;

    startNote (note, legato, accent);
}

void SynthVoice::midiNoteOff (int note)
{
    forgetHeldNote (note);
    if (note != lastNote)
        return;

    if (heldCount > 0)
        startNote (heldNotes[(size_t) (heldCount - 1)], true, false); // slide back to the latest key still down
    else
        releaseNote();
}

void SynthVoice::forgetHeldNote (int note)
{
    const auto first = heldNotes.begin();
    const auto kept = std::remove (first, first + heldCount, note);
    heldCount = static_cast<int32_t> (kept - first);
}
