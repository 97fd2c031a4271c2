/*
 * Builds every parameter into a layout and keeps a typed reference to each, so code can reach them
 * without looking up ids. Each helper makes a parameter, hands ownership to the layout and returns
 * the object it made. Floats with a unit also get text functions that show and read values through
 * ValueText, and are recorded with that unit for unitOf. Strips and drum voices are built per
 * index from the ParameterIds tables, with drum voices on version hint 2, and valueIn later finds
 * a parameter's live value in the tree built from the layout.
 */
#include "engine/ParameterReferences.h"

#include <cmath>
#include <memory>

namespace
{
using Layout = ParameterReferences::Layout;

// The reference is taken before the move: the layout takes the unique_ptr, but the object stays
// where it was made, so the reference stays good for as long as whoever owns the parameters keeps
// them.
template <typename Parameter, typename... Arguments>
Parameter& add (Layout& layout, Arguments&&... arguments)
{
    auto parameter = std::make_unique<Parameter> (std::forward<Arguments> (arguments)...);
    auto& reference = *parameter;
    layout.add (std::move (parameter));
    return reference;
}

using Unit = ValueText::Unit;

juce::NormalisableRange<float> floatRange (float min, float max, float step, float skew)
{
    return { min, max, step, skew };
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

juce::AudioParameterFloat& ParameterReferences::addFloat (Layout& layout, const char* id, const juce::String& name,
                                                          Unit unit, juce::NormalisableRange<float> range,
                                                          float defaultValue, int versionHint)
{
    // A bare number is read in the unit the value shows now, so the text function needs the parameter it belongs
    // to, which exists only once these attributes have made it.
    auto owner = std::make_shared<const juce::AudioParameterFloat*> (nullptr);

    // Every float gets its unit's label; with Unit::none it gets only that, and it keeps the
    // parameter's default text conversion.
    auto attributes = juce::AudioParameterFloatAttributes().withLabel (ValueText::label (unit));
    if (unit != Unit::none)
    {
        attributes = attributes
                         .withStringFromValueFunction ([unit] (float value, int maximumLength)
                         {
                             // A positive maximumLength cuts the text to that many characters;
                             // zero or less leaves it whole.
                             const auto text = ValueText::format (unit, value);
                             return maximumLength > 0 ? text.substring (0, maximumLength) : text;
                         })
                         .withValueFromStringFunction ([unit, owner, range, defaultValue] (const juce::String& text)
                         {
                             // Before *owner is set, typed text is read relative to the default
                             // value instead of the current one.
                             const auto shown = *owner != nullptr ? (double) (*owner)->get() : (double) defaultValue;
                             const auto typed = ValueText::parse (unit, text, shown);
                             // Text that says nothing usable leaves the value as it is; a number out of range is
                             // taken as far as the range goes.
                             if (! typed.has_value() || std::isnan (*typed))
                                 return (float) shown;
                             // If parse yields 30 for Tune, whose range is -24 to 24, the result
                             // is clamped to 24.
                             return juce::jlimit (range.start, range.end, (float) *typed);
                         });
    }

    auto& parameter = add<juce::AudioParameterFloat> (layout, juce::ParameterID { id, versionHint }, name, range,
                                                      defaultValue, attributes);
    *owner = &parameter;
    // units lists every float parameter with its unit, in creation order; choices and bools never
    // enter it.
    units.emplace_back (&parameter, unit);
    return parameter;
}

ValueText::Unit ParameterReferences::unitOf (const juce::AudioProcessorParameter& parameter) const
{
    // A linear search by pointer identity; a parameter not made by addFloat, such as a choice or a
    // bool, gives Unit::none.
    for (const auto& [known, unit] : units)
        if (known == &parameter)
            return unit;
    return Unit::none;
}

// Members are built in the order the class declares them, so that order, not this list's, is the
// order in which parameters enter the layout; the strips take six parameters each through
// addStrip, and the drum voices three or four each through addDrumVoice.
ParameterReferences::ParameterReferences (Layout& layout)
    : oscWaveform (addChoice (layout, Id::oscWaveform, "Waveform", { "Saw", "Sine", "Pulse", "Square" }, 0)),
      oscTune (addFloat (layout, Id::oscTune, "Tune", Unit::semitones, floatRange (-24.0f, 24.0f, 1.0f, 1.0f), 0.0f)),
      oscPulseWidth (addFloat (layout, Id::oscPulseWidth, "Pulse Width", Unit::fraction,
                               floatRange (0.1f, 0.9f, 0.01f, 1.0f), 0.5f)),
      filterCutoff (addFloat (layout, Id::filterCutoff, "Cutoff", Unit::hertz,
                              floatRange (20.0f, 20000.0f, 0.1f, 0.3f), 500.0f)),
      filterResonance (addFloat (layout, Id::filterResonance, "Resonance", Unit::fraction,
                                 floatRange (0.0f, 1.0f, 0.01f, 1.0f), 0.6f)),
      filterEnvMod (addFloat (layout, Id::filterEnvMod, "Env Mod", Unit::fraction,
                              floatRange (0.0f, 1.0f, 0.01f, 1.0f), 0.6f)),
      filterDrive (addFloat (layout, Id::filterDrive, "Drive", Unit::gainAsDecibels,
                             floatRange (1.0f, 10.0f, 0.01f, 1.0f), 1.0f)),
      envAttack (addFloat (layout, Id::envAttack, "Attack", Unit::seconds,
                           floatRange (0.001f, 2.0f, 0.001f, 0.3f), 0.003f)),
      envDecay (addFloat (layout, Id::envDecay, "Decay", Unit::seconds, floatRange (0.01f, 4.0f, 0.001f, 0.3f), 0.3f)),
      envSustain (addFloat (layout, Id::envSustain, "Sustain", Unit::fraction,
                            floatRange (0.0f, 1.0f, 0.01f, 1.0f), 0.0f)),
      envRelease (addFloat (layout, Id::envRelease, "Release", Unit::seconds,
                            floatRange (0.01f, 4.0f, 0.001f, 0.3f), 0.08f)),
      accentLevel (addFloat (layout, Id::accentLevel, "Accent", Unit::fraction,
                             floatRange (0.0f, 1.0f, 0.01f, 1.0f), 0.5f)),
      slideTime (addFloat (layout, Id::slideTime, "Slide Time", Unit::seconds,
                           floatRange (0.01f, 0.2f, 0.001f, 1.0f), 0.06f)),
      synthDist (addFloat (layout, Id::synthDist, "Distortion", Unit::fraction,
                           floatRange (0.0f, 1.0f, 0.01f, 1.0f), 0.0f)),
      bpm (addFloat (layout, Id::bpm, "BPM", Unit::bpm, floatRange (60.0f, 200.0f, 0.1f, 1.0f), 120.0f)),
      swing (addFloat (layout, Id::swing, "Swing", Unit::percent, floatRange (50.0f, 75.0f, 0.1f, 1.0f), 50.0f)),
      reverbSize (addFloat (layout, Id::reverbSize, "Reverb Size", Unit::fraction,
                            floatRange (0.0f, 1.0f, 0.01f, 1.0f), 0.6f)),
      reverbDamp (addFloat (layout, Id::reverbDamp, "Reverb Damping", Unit::fraction,
                            floatRange (0.0f, 1.0f, 0.01f, 1.0f), 0.5f)),
      delayTime (addChoice (layout, Id::delayTime, "Delay Time", { "1/16", "1/8", "3/16", "1/4", "3/8", "1/2" }, 2)),
      delayFeedback (addFloat (layout, Id::delayFeedback, "Delay Feedback", Unit::fraction,
                               floatRange (0.0f, 0.9f, 0.01f, 1.0f), 0.4f)),
      strips (addStrips (layout, std::make_index_sequence<8>())),
      masterVolume (addFloat (layout, Id::masterVolume, "Master Volume", Unit::decibels,
                              floatRange (-60.0f, 6.0f, 0.1f, 1.0f), 0.0f)),
      drumVoices (addDrumVoices (layout, std::make_index_sequence<16>()))
{
}

ParameterReferences::Strip ParameterReferences::addStrip (Layout& layout, size_t i)
{
    // Index i is strip i + 1; its ids come from Id::strips[i], and its display name, such as "Ch4
    // HATS", comes from stripNames.
    const auto& id = Id::strips[i];
    const auto name = "Ch" + juce::String (i + 1) + " " + stripNames[i];
    // These are the same defaults as in createParameterLayout: HATS pan 0.2, TOMS -0.2 and PERC
    // -0.3; SNARE reverb 0.12 and CLAP 0.2; SYNTH delay 0.15.
    const float panDefault = i == 3 ? 0.2f : i == 5 ? -0.2f : i == 7 ? -0.3f : 0.0f;
    const float reverbDefault = i == 2 ? 0.12f : i == 4 ? 0.2f : 0.0f;
    const float delayDefault = i == 0 ? 0.15f : 0.0f;

    // Skew 2.5 puts more of the control's travel toward 6 dB than toward -60 dB.
    const auto volumeRange = floatRange (-60.0f, 6.0f, 0.1f, 2.5f);
    const auto panRange = floatRange (-1.0f, 1.0f, 0.01f, 1.0f);
    const auto sendRange = floatRange (0.0f, 1.0f, 0.01f, 1.0f);

    auto& volume = addFloat (layout, id.volume, name + " Volume", Unit::decibels, volumeRange, 0.0f);
    auto& pan = addFloat (layout, id.pan, name + " Pan", Unit::pan, panRange, panDefault);
    auto& mute = addBool (layout, id.mute, name + " Mute");
    auto& solo = addBool (layout, id.solo, name + " Solo");
    auto& reverbSend = addFloat (layout, id.reverbSend, name + " Reverb Send", Unit::fraction, sendRange,
                                 reverbDefault);
    auto& delaySend = addFloat (layout, id.delaySend, name + " Delay Send", Unit::fraction, sendRange, delayDefault);
    return { volume, pan, mute, solo, reverbSend, delaySend };
}

ParameterReferences::DrumVoice ParameterReferences::addDrumVoice (Layout& layout, size_t i)
{
    // Every default gives the voice exactly the sound it had before it had controls.
    constexpr int versionHint = 2;
    const auto& id = Id::drumVoices[i];
    const juce::String name (drumVoiceNames[i]);

    const auto tuneRange = floatRange (-12.0f, 12.0f, 0.1f, 1.0f);
    const auto amountRange = floatRange (0.0f, 1.0f, 0.01f, 1.0f);
    // Level uses the same -60 to 6 dB range and 2.5 skew as strip volume, and tune spans an octave
    // each way in tenth-semitone steps.
    const auto levelRange = floatRange (-60.0f, 6.0f, 0.1f, 2.5f);

    auto& tune = addFloat (layout, id.tune, name + " Tune", Unit::semitones, tuneRange, 0.0f, versionHint);
    auto& decay = addFloat (layout, id.decay, name + " Decay", Unit::fraction, amountRange, 0.5f, versionHint);
    auto& level = addFloat (layout, id.level, name + " Level", Unit::decibels, levelRange, 0.0f, versionHint);
    // A null id.tone, as for maracas and claves in ParameterIds, makes no tone parameter, so tone
    // stays null and any reader of the voice has to check it.
    auto* tone = id.tone == nullptr
                     ? nullptr
                     : &addFloat (layout, id.tone, name + " Tone", Unit::fraction, amountRange, 0.5f, versionHint);
    return { tune, decay, level, tone };
}

std::atomic<float>& ParameterReferences::valueIn (juce::AudioProcessorValueTreeState& tree,
                                                 const juce::RangedAudioParameter& parameter)
{
    // This returns the atomic that the tree keeps updated as the parameter changes, so a reader
    // can load the value without going through the parameter object.
    auto* value = tree.getRawParameterValue (parameter.getParameterID());
    jassert (value != nullptr); // a parameter of another layout
    return *value;
}
