#include "dsp/SynthVoice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int allSoundOffController = 120;
constexpr int allNotesOffController = 123;
constexpr int accentVelocity = 100;
} // namespace

void SynthVoice::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;

    oscillator.prepare (sampleRate, blockSize);
    filter.prepare (sampleRate, blockSize);
    ampEnvelope.prepare (sampleRate, blockSize);
    filterEnvelope.prepare (sampleRate, blockSize);

    // 10 ms, like the mixer strips, to hide the block-rate steps of the knob.
    smoothingCoefficient = static_cast<float> (1.0 - std::exp (-1.0 / (sampleRate * 10.0 * 0.001)));
    cutoffTarget = cutoffParameter;
    snapSmoothing();

    reset();
}

void SynthVoice::reset()
{
    oscillator.reset();
    filter.reset();
    ampEnvelope.reset();
    filterEnvelope.reset();
    sliding = false;
    gateHeld = false;
    accentGain = 1.0f;
    heldCount = 0;
}

void SynthVoice::setSettings (const Settings& settings)
{
    oscillator.setWaveform (settings.waveform);
    tuneRatio = std::exp2 (settings.tune / 12.0f);
    oscillator.setPulseWidth (settings.pulseWidth);

    cutoffParameter = settings.cutoff;
    cutoffTarget = cutoffParameter;

    resonance = settings.resonance;
    filter.setResonance (resonance);
    filter.setDrive (settings.drive);
    filterEnvelope.setAmount (settings.envMod);

    ampEnvelope.setAttack (settings.attack);
    ampEnvelope.setDecay (settings.decay);
    // Also drops a running accented filter decay back to the normal rate.
    filterEnvelope.setDecay (settings.decay);
    ampEnvelope.setSustain (settings.sustain);
    ampEnvelope.setRelease (settings.release);

    accentLevel = settings.accentLevel;
    slideTime = settings.slideTime;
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
        accentGain = accent ? 1.0f + 0.6f * accentLevel : 1.0f;
        ampEnvelope.noteOn();
        filterEnvelope.trigger (accent, accentLevel, resonance);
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

    for (int i = 0; i < numSamples; ++i)
    {
        for (; event != end; ++event)
        {
            const auto metadata = *event;
            if (metadata.samplePosition > startSample + i)
                break;
            handleMidiEvent (metadata.data, metadata.numBytes);
        }

        // Idle: everything stays frozen, so the next note picks up the oscillator where this one left it. Only the
        // cutoff glides on, up to the next MIDI event; once a step no longer moves it, the rest are left out.
        if (! ampEnvelope.isActive())
        {
            const int until = event != end ? std::min (numSamples, (*event).samplePosition - startSample) : numSamples;
            for (; i < until; ++i)
            {
                const auto next = cutoffSmoothed + (cutoffTarget - cutoffSmoothed) * smoothingCoefficient;
                if (std::bit_cast<uint32_t> (next) == std::bit_cast<uint32_t> (cutoffSmoothed))
                {
                    i = until;
                    break;
                }
                cutoffSmoothed = next;
            }
            --i; // the loop's own step brings i to the event's sample
            continue;
        }

        cutoffSmoothed += (cutoffTarget - cutoffSmoothed) * smoothingCoefficient;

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

        oscillator.setFrequency (tuneRatio * currentFrequency);
        const float s = oscillator.process();
        const float e = filterEnvelope.process();
        // An envelope value of 1 opens the filter by five octaves.
        filter.setCutoff (std::exp2 (5.0f * e) * cutoffSmoothed);
        const float y = filter.process (s);
        const float a = ampEnvelope.process();

        out[i] += a * y * accentGain;
    }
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
