#include "engine/ParameterReferences.h"

namespace
{
using Layout = ParameterReferences::Layout;

template <typename Parameter, typename... Arguments>
Parameter& add (Layout& layout, Arguments&&... arguments)
{
    auto parameter = std::make_unique<Parameter> (std::forward<Arguments> (arguments)...);
    auto& reference = *parameter;
    layout.add (std::move (parameter));
    return reference;
}

// Parameters added after the first release carry a later version hint, as hosts that sort by it expect.
juce::AudioParameterFloat& addFloat (Layout& layout, const char* id, const juce::String& name, float min, float max,
                                     float step, float skew, float defaultValue, const juce::String& label = {},
                                     int versionHint = 1)
{
    return add<juce::AudioParameterFloat> (layout, juce::ParameterID { id, versionHint }, name,
                                           juce::NormalisableRange<float> (min, max, step, skew), defaultValue,
                                           juce::AudioParameterFloatAttributes().withLabel (label));
}

juce::AudioParameterChoice& addChoice (Layout& layout, const char* id, const juce::String& name,
                                       const juce::StringArray& choices, int defaultIndex)
{
    return add<juce::AudioParameterChoice> (layout, juce::ParameterID { id, 1 }, name, choices, defaultIndex);
}

juce::AudioParameterBool& addBool (Layout& layout, const char* id, const juce::String& name)
{
    return add<juce::AudioParameterBool> (layout, juce::ParameterID { id, 1 }, name, false);
}
} // namespace

namespace Id = ParameterIds;

ParameterReferences::ParameterReferences (Layout& layout)
    : oscWaveform (addChoice (layout, Id::oscWaveform, "Waveform", { "Saw", "Sine", "Pulse", "Square" }, 0)),
      oscTune (addFloat (layout, Id::oscTune, "Tune", -24.0f, 24.0f, 1.0f, 1.0f, 0.0f)),
      oscPulseWidth (addFloat (layout, Id::oscPulseWidth, "Pulse Width", 0.1f, 0.9f, 0.01f, 1.0f, 0.5f)),
      filterCutoff (addFloat (layout, Id::filterCutoff, "Cutoff", 20.0f, 20000.0f, 0.1f, 0.3f, 500.0f)),
      filterResonance (addFloat (layout, Id::filterResonance, "Resonance", 0.0f, 1.0f, 0.01f, 1.0f, 0.6f)),
      filterEnvMod (addFloat (layout, Id::filterEnvMod, "Env Mod", 0.0f, 1.0f, 0.01f, 1.0f, 0.6f)),
      filterDrive (addFloat (layout, Id::filterDrive, "Drive", 1.0f, 10.0f, 0.01f, 1.0f, 1.0f)),
      envAttack (addFloat (layout, Id::envAttack, "Attack", 0.001f, 2.0f, 0.001f, 0.3f, 0.003f)),
      envDecay (addFloat (layout, Id::envDecay, "Decay", 0.01f, 4.0f, 0.001f, 0.3f, 0.3f)),
      envSustain (addFloat (layout, Id::envSustain, "Sustain", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f)),
      envRelease (addFloat (layout, Id::envRelease, "Release", 0.01f, 4.0f, 0.001f, 0.3f, 0.08f)),
      accentLevel (addFloat (layout, Id::accentLevel, "Accent", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f)),
      slideTime (addFloat (layout, Id::slideTime, "Slide Time", 0.01f, 0.2f, 0.001f, 1.0f, 0.06f)),
      synthDist (addFloat (layout, Id::synthDist, "Distortion", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f)),
      bpm (addFloat (layout, Id::bpm, "BPM", 60.0f, 200.0f, 0.1f, 1.0f, 120.0f)),
      swing (addFloat (layout, Id::swing, "Swing", 50.0f, 75.0f, 0.1f, 1.0f, 50.0f, "%")),
      reverbSize (addFloat (layout, Id::reverbSize, "Reverb Size", 0.0f, 1.0f, 0.01f, 1.0f, 0.6f)),
      reverbDamp (addFloat (layout, Id::reverbDamp, "Reverb Damping", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f)),
      delayTime (addChoice (layout, Id::delayTime, "Delay Time", { "1/16", "1/8", "3/16", "1/4", "3/8", "1/2" }, 2)),
      delayFeedback (addFloat (layout, Id::delayFeedback, "Delay Feedback", 0.0f, 0.9f, 0.01f, 1.0f, 0.4f)),
      strips (addStrips (layout, std::make_index_sequence<8>())),
      masterVolume (addFloat (layout, Id::masterVolume, "Master Volume", -60.0f, 6.0f, 0.1f, 1.0f, 0.0f, "dB")),
      drumVoices (addDrumVoices (layout, std::make_index_sequence<16>()))
{
}

ParameterReferences::Strip ParameterReferences::addStrip (Layout& layout, size_t i)
{
    const auto& id = Id::strips[i];
    const auto name = "Ch" + juce::String (i + 1) + " " + stripNames[i];
    const float panDefault = i == 3 ? 0.2f : i == 5 ? -0.2f : i == 7 ? -0.3f : 0.0f;
    const float reverbDefault = i == 2 ? 0.12f : i == 4 ? 0.2f : 0.0f;
    const float delayDefault = i == 0 ? 0.15f : 0.0f;

    auto& volume = addFloat (layout, id.volume, name + " Volume", -60.0f, 6.0f, 0.1f, 2.5f, 0.0f, "dB");
    auto& pan = addFloat (layout, id.pan, name + " Pan", -1.0f, 1.0f, 0.01f, 1.0f, panDefault);
    auto& mute = addBool (layout, id.mute, name + " Mute");
    auto& solo = addBool (layout, id.solo, name + " Solo");
    auto& reverbSend = addFloat (layout, id.reverbSend, name + " Reverb Send", 0.0f, 1.0f, 0.01f, 1.0f, reverbDefault);
    auto& delaySend = addFloat (layout, id.delaySend, name + " Delay Send", 0.0f, 1.0f, 0.01f, 1.0f, delayDefault);
    return { volume, pan, mute, solo, reverbSend, delaySend };
}

ParameterReferences::DrumVoice ParameterReferences::addDrumVoice (Layout& layout, size_t i)
{
    // Every default gives the voice exactly the sound it had before it had controls.
    constexpr int versionHint = 2;
    const auto& id = Id::drumVoices[i];
    const juce::String name (drumVoiceNames[i]);

    auto& tune = addFloat (layout, id.tune, name + " Tune", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, "st", versionHint);
    auto& decay = addFloat (layout, id.decay, name + " Decay", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f, {}, versionHint);
    auto& level = addFloat (layout, id.level, name + " Level", -60.0f, 6.0f, 0.1f, 2.5f, 0.0f, "dB", versionHint);
    auto* tone = id.tone == nullptr ? nullptr
                                    : &addFloat (layout, id.tone, name + " Tone", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f, {},
                                                 versionHint);
    return { tune, decay, level, tone };
}

std::atomic<float>& ParameterReferences::valueIn (juce::AudioProcessorValueTreeState& tree,
                                                 const juce::RangedAudioParameter& parameter)
{
    auto* value = tree.getRawParameterValue (parameter.getParameterID());
    jassert (value != nullptr); // a parameter of another layout
    return *value;
}
