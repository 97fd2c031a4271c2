#pragma once

#include "dsp/ADSREnvelope.h"
#include "dsp/AccentEnvelope.h"
#include "dsp/DiodeLadderFilter.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/PolyBLEPOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// The monophonic bass-line voice: oscillator into ladder filter, amplifier envelope, accent envelope sweeping the
// cutoff, exponential slides between legato notes. Played by the step sequencer and by MIDI (last-note priority).
// Everything here runs on the audio thread.
class SynthVoice
{
public:
    static constexpr int maxHeldNotes = 16;

    // The voice's knobs in their own units; the defaults are the instrument's.
    struct Settings
    {
        int waveform = PolyBLEPOscillator::Saw;
        float tune = 0.0f;        // semitones
        float pulseWidth = 0.5f;
        float cutoff = 500.0f;    // Hz
        float resonance = 0.6f;   // 0..1
        float drive = 1.0f;       // at least 1
        float envMod = 0.6f;      // 0..1
        float attack = 0.003f;    // seconds
        float decay = 0.3f;       // seconds, shared by the amplifier and the filter sweep
        float sustain = 0.0f;     // 0..1
        float release = 0.08f;    // seconds
        float accentLevel = 0.5f; // 0..1
        float slideTime = 0.06f;  // seconds
    };

    SynthVoice() = default;

    // Starts the smoothers on the last settings.
    void prepare (double newSampleRate, int blockSize);
    void reset();

    // Once per host block, before rendering.
    void setSettings (const Settings& settings);

    // The continuous settings jump to their targets instead of gliding there.
    void snapSmoothing() noexcept;

    // A legato note while the gate is held slides to the new pitch without retriggering anything.
    void startNote (int note, bool legato, bool accent);
    void releaseNote();

    // Adds numSamples of output into out, acting on each MIDI event of [startSample, startSample + numSamples) at
    // its own sample; startSample is out[0]'s position in the MIDI buffer's coordinates.
    void render (float* out, int numSamples, const juce::MidiBuffer& midi, int startSample);

    static float noteToFrequency (int note) noexcept;

    bool isSounding() const noexcept { return ampEnvelope.isActive(); }
    bool isGateHeld() const noexcept { return gateHeld; }
    bool isSliding() const noexcept { return sliding; }
    float getCurrentFrequency() const noexcept { return currentFrequency; }
    float getSlideTarget() const noexcept { return slideTarget; }
    float getGlideRatio() const noexcept { return glideRatio; }
    // The gain the note asks for, and where the output's gain has glided to.
    float getAccentGain() const noexcept { return accentGain.target; }
    float getAccentGainSmoothed() const noexcept { return accentGain.current; }
    float getTuneRatio() const noexcept { return tuneRatio.current; }
    float getCutoffTarget() const noexcept { return cutoff.target; }
    float getCutoffSmoothed() const noexcept { return cutoff.current; }
    int getLastNote() const noexcept { return lastNote; }
    int getHeldCount() const noexcept { return heldCount; }
    int getHeldNote (int index) const noexcept { return heldNotes[(size_t) index]; }

    const PolyBLEPOscillator& getOscillator() const noexcept { return oscillator; }
    const DiodeLadderFilter& getFilter() const noexcept { return filter; }
    const ADSREnvelope& getAmpEnvelope() const noexcept { return ampEnvelope; }
    const AccentEnvelope& getFilterEnvelope() const noexcept { return filterEnvelope; }

private:
    // Renders up to maxSamples (at most DiodeLadderFilter::maxStretch) with no MIDI event among them; returns how
    // many it rendered, at least one.
    int renderStretch (float* out, int maxSamples) noexcept;
    void handleMidiEvent (const juce::uint8* data, int numBytes);
    void midiNoteOn (int note, int velocity);
    void midiNoteOff (int note);
    void forgetHeldNote (int note);
    void stepSmoothers() noexcept;
    void skipSmoothers (int numSamples) noexcept;
    bool allSettled() const noexcept;

    double sampleRate = 44100.0;
    PolyBLEPOscillator oscillator;
    DiodeLadderFilter filter;
    ADSREnvelope ampEnvelope;     // its activity decides whether the voice sounds
    AccentEnvelope filterEnvelope;
    float dcBlockerCoefficient = 1.0f; // one-pole high-pass pole
    float dcBlockerInput = 0.0f;        // last filter output
    float dcBlockerOutput = 0.0f;
    // The continuous settings glide over 10 ms, like the mixer's levels, so a knob's steps between host blocks
    // are not heard; each advances every sample.
    OnePoleSmoother cutoff { 500.0f, 500.0f, 1.0f };  // Hz
    OnePoleSmoother tuneRatio { 1.0f, 1.0f, 1.0f };   // frequency factor
    OnePoleSmoother pulseWidth { 0.5f, 0.5f, 1.0f };
    OnePoleSmoother resonance { 0.0f, 0.0f, 1.0f };
    OnePoleSmoother drive { 1.0f, 1.0f, 1.0f };
    OnePoleSmoother sustain { 0.0f, 0.0f, 1.0f };
    bool settingsSettled = false; // every one of the six above would stay where it is: their steps can be skipped
    Settings appliedSettings;     // the last settings given, while settingsApplied
    bool settingsApplied = false;
    float currentFrequency = 440.0f; // Hz, before tuning
    float accentLevel = 0.5f;
    float slideTime = 0.06f;      // seconds
    OnePoleSmoother accentGain { 1.0f, 1.0f, 1.0f };
    float slideTarget = 440.0f;
    float glideRatio = 1.0f;      // per-sample frequency factor while sliding
    bool sliding = false;
    bool gateHeld = false;
    int32_t lastNote = -1;
    std::array<int32_t, maxHeldNotes> heldNotes {}; // oldest first
    int32_t heldCount = 0;

    JUCE_DECLARE_NON_COPYABLE (SynthVoice)
};
