#pragma once

#include "dsp/Distortion.h"
#include "dsp/SynthVoice.h"
#include "engine/DrumInstrument.h"
#include "engine/DrumKit.h"
#include "engine/DrumStepPlayer.h"
#include "engine/Mixer.h"
#include "engine/ParameterReferences.h"
#include "engine/SynthStepPlayer.h"
#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"
#include "sequencer/TransportInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Everything that sounds. Owned by the processor; prepare, reset and render run on the audio side.
class AudioEngine
{
public:
    // Fetches the tree's raw value of every parameter it reads, once; the tree must outlive the engine.
    AudioEngine (juce::AudioProcessorValueTreeState& tree, const ParameterReferences& parameters);

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const TransportInfo& transport);

    // Look-ahead of the master limiter in samples; valid after prepare.
    int getLimiterLookahead() const noexcept { return mixer.getLimiterLookahead(); }

    // Message thread: play the instrument once at the start of the next block.
    void triggerDrumPreview (DrumInstrument instrument) noexcept;

    // The one transport and the one pattern store; the editor panels request starts and stops, read the published
    // play state and edit pattern 0 through these.
    SequencerClock& getClock() noexcept { return clock; }
    PatternBank& getPatternBank() noexcept { return patternBank; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    // For tests and tools that look inside the running engine.
    const Mixer& getMixer() const noexcept { return mixer; }
    const SynthVoice& getSynthVoice() const noexcept { return synthVoice; }
    const Distortion& getSynthDistortion() const noexcept { return synthDistortion; }

private:
    // Pushes the block's parameter values into the modules; audio side, once per host block and in prepare.
    void updateParameters() noexcept;

    // One piece of at most blockSize samples starting at sample start of the host block; the transport's position
    // is already advanced to that sample.
    void renderSubBlock (juce::AudioBuffer<float>& output, int start, int length,
                         const TransportInfo& transport) noexcept;

    // Voices from sample `from` to `to` of the current sub-block; start is the sub-block's place in the host block.
    void renderVoices (int start, int from, int to) noexcept;

    double sampleRate = 44100.0;
    int blockSize = 512;

    SequencerClock clock;
    juce::MidiBuffer synthMidi;
    juce::MidiBuffer drumMidi;
    SynthVoice synthVoice;
    DrumKit drumKit;
    SynthStepPlayer synthStepPlayer;
    DrumStepPlayer drumStepPlayer;
    PatternBank patternBank;
    Distortion synthDistortion; // the synth track's insert
    Mixer mixer;
    juce::AudioBuffer<float> trackBuffer { Mixer::numStrips, 0 };

    // Bit i set: trigger instrument i at the next block (message thread ORs, audio thread exchanges).
    std::atomic<int32_t> pendingDrumTriggers { 0 };

    // Raw parameter values, fetched once; the parameter tree writes them, the audio thread reads.
    struct StripHandles
    {
        std::atomic<float>* volume;
        std::atomic<float>* pan;
        std::atomic<float>* mute;
        std::atomic<float>* solo;
        std::atomic<float>* reverbSend;
        std::atomic<float>* delaySend;
    };

    struct SynthHandles
    {
        std::atomic<float>* waveform;
        std::atomic<float>* tune;
        std::atomic<float>* pulseWidth;
        std::atomic<float>* cutoff;
        std::atomic<float>* resonance;
        std::atomic<float>* drive;
        std::atomic<float>* envMod;
        std::atomic<float>* attack;
        std::atomic<float>* decay;
        std::atomic<float>* sustain;
        std::atomic<float>* release;
        std::atomic<float>* accentLevel;
        std::atomic<float>* slideTime;
    };

    SynthHandles synthParameters {};
    std::atomic<float>* masterVolumeParameter = nullptr;
    std::atomic<float>* bpmParameter = nullptr;
    std::atomic<float>* swingParameter = nullptr;
    std::atomic<float>* synthDistParameter = nullptr;
    std::atomic<float>* reverbSizeParameter = nullptr;
    std::atomic<float>* reverbDampParameter = nullptr;
    std::atomic<float>* delayTimeParameter = nullptr;
    std::atomic<float>* delayFeedbackParameter = nullptr;
    std::array<StripHandles, Mixer::numStrips> stripParameters {};

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};
