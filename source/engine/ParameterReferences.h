#pragma once

#include "engine/ParameterIds.h"
#include "engine/ValueText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

// Strip names in mixer order; strip n (1..8) is index n - 1.
inline constexpr std::array<const char*, 8> stripNames { "SYNTH", "KICK",  "SNARE",  "HATS",
                                                         "CLAP",  "TOMS",  "CYMBAL", "PERC" };

// Drum voice names in kit order (DrumInstrument), as the voice parameters are named.
inline constexpr std::array<const char*, 16> drumVoiceNames { "Kick",     "Snare",     "Closed Hat", "Open Hat",
                                                              "Clap",     "Low Tom",   "Mid Tom",    "High Tom",
                                                              "Cymbal",   "Rimshot",   "Cowbell",    "Low Conga",
                                                              "Mid Conga", "High Conga", "Maracas",  "Claves" };

// The first release's 69, then tune, decay and level of all sixteen drum voices and a tone for fourteen of them.
inline constexpr int numDrumVoiceParameters = 16 * 3 + 14;
inline constexpr int numParameters = 69 + numDrumVoiceParameters;

// Delay lengths in quarter notes, indexed by the "delay_time" choice.
inline constexpr std::array<double, 6> delayTimeQuarterNotes { 0.25, 0.5, 0.75, 1.0, 1.5, 2.0 };

// Every parameter of the instrument, typed. The references are taken while the layout is built, so nothing has to
// look a parameter up by its id; the layout then goes to the processor's parameter tree, which owns the parameters.
// The members are declared in the order the parameters are created, which is the order hosts number them in.
// Each float parameter is given its unit as it is created: its label and its text both ways (ValueText), which hosts
// and the window's value boxes (through their attachments) share.
struct ParameterReferences
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    // Adds every parameter to the layout.
    explicit ParameterReferences (Layout& layout);

    // The unit a parameter of this layout shows its value in, for the typing hints of the value boxes; Unit::none
    // for choices and switches, whose texts are their own, and for a parameter of another layout.
    ValueText::Unit unitOf (const juce::AudioProcessorParameter& parameter) const;

private:
    // Filled while the parameters below are created, so it comes first.
    std::vector<std::pair<const juce::AudioProcessorParameter*, ValueText::Unit>> units;

public:

    juce::AudioParameterChoice& oscWaveform;
    juce::AudioParameterFloat& oscTune;
    juce::AudioParameterFloat& oscPulseWidth;
    juce::AudioParameterFloat& filterCutoff;
    juce::AudioParameterFloat& filterResonance;
    juce::AudioParameterFloat& filterEnvMod;
    juce::AudioParameterFloat& filterDrive;
    juce::AudioParameterFloat& envAttack;
    juce::AudioParameterFloat& envDecay;
    juce::AudioParameterFloat& envSustain;
    juce::AudioParameterFloat& envRelease;
    juce::AudioParameterFloat& accentLevel;
    juce::AudioParameterFloat& slideTime;
    juce::AudioParameterFloat& synthDist;
    juce::AudioParameterFloat& bpm;
    juce::AudioParameterFloat& swing;
    juce::AudioParameterFloat& reverbSize;
    juce::AudioParameterFloat& reverbDamp;
    juce::AudioParameterChoice& delayTime;
    juce::AudioParameterFloat& delayFeedback;

    struct Strip
    {
        juce::AudioParameterFloat& volume;
        juce::AudioParameterFloat& pan;
        juce::AudioParameterBool& mute;
        juce::AudioParameterBool& solo;
        juce::AudioParameterFloat& reverbSend;
        juce::AudioParameterFloat& delaySend;
    };

    // Strip n (1..8) is index n - 1.
    std::array<Strip, 8> strips;

    juce::AudioParameterFloat& masterVolume;

    struct DrumVoice
    {
        juce::AudioParameterFloat& tune;  // semitones, added to a step's own tuning
        juce::AudioParameterFloat& decay; // 0..1, 0.5 the voice's basic length; moves a step's own decay
        juce::AudioParameterFloat& level; // dB; the bottom of the range is silence
        juce::AudioParameterFloat* tone;  // 0..1, 0.5 the basic sound; none for a voice without a tone control
    };

    // Indexed by DrumInstrument.
    std::array<DrumVoice, 16> drumVoices;

    // The value the tree keeps for one of these parameters, as the audio thread reads it once per block. The tree
    // must have been built from this layout.
    static std::atomic<float>& valueIn (juce::AudioProcessorValueTreeState& tree,
                                        const juce::RangedAudioParameter& parameter);

private:
    // A float parameter in its unit; parameters added after the first release carry a later version hint, as hosts
    // that sort by it expect.
    juce::AudioParameterFloat& addFloat (Layout& layout, const char* id, const juce::String& name, ValueText::Unit unit,
                                         juce::NormalisableRange<float> range, float defaultValue, int versionHint = 1);

    Strip addStrip (Layout& layout, size_t index);
    DrumVoice addDrumVoice (Layout& layout, size_t index);

    template <size_t... index>
    std::array<Strip, sizeof...(index)> addStrips (Layout& layout, std::index_sequence<index...>)
    {
        return { addStrip (layout, index)... }; // a braced list runs left to right: strip 1 first
    }

    template <size_t... index>
    std::array<DrumVoice, sizeof...(index)> addDrumVoices (Layout& layout, std::index_sequence<index...>)
    {
        return { addDrumVoice (layout, index)... };
    }
};
