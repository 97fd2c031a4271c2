/*
 * Builds a parameter layout with the same ids, ranges and defaults that ParameterReferences gives
 * the synth, effect, strip and master controls. It has no drum voices and no unit text functions,
 * uses version hint 1 throughout, and keeps no references to what it makes. Strip ids come from
 * stripParameterId rather than the ParameterIds tables.
 */
#include "ParameterLayout.h"

// For stripNumber 3 and "rev" this gives "ch3_rev"; other numbers still give text, but this layout
// only makes strips 1 to 8.
juce::String stripParameterId (int stripNumber, const char* suffix)
{
    return "ch" + juce::String (stripNumber) + "_" + suffix;
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Every float parameter gets version hint 1 and an optional unit label; step and skew go straight
// into the NormalisableRange.
void addFloat (Layout& layout, const juce::String& id, const juce::String& name, float min, float max, float step,
               float skew, float defaultValue, const juce::String& label = {})
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (min, max, step, skew), defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (label)));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
}

// Bools always start off.
void addBool (Layout& layout, const juce::String& id, const juce::String& name)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;

    addChoice (layout, "osc_waveform", "Waveform", { "Saw", "Sine", "Pulse", "Square" }, 0);
    addFloat (layout, "osc_tune", "Tune", -24.0f, 24.0f, 1.0f, 1.0f, 0.0f);
    addFloat (layout, "osc_pulsewidth", "Pulse Width", 0.1f, 0.9f, 0.01f, 1.0f, 0.5f);
    // A skew of 0.3 gives the low end more of the control's travel: 500 Hz sits at about ((500 -
    // 20) / 19980)^0.3, roughly 0.33 of the way along.
    addFloat (layout, "filter_cutoff", "Cutoff", 20.0f, 20000.0f, 0.1f, 0.3f, 500.0f);
    addFloat (layout, "filter_resonance", "Resonance", 0.0f, 1.0f, 0.01f, 1.0f, 0.6f);
    addFloat (layout, "filter_envmod", "Env Mod", 0.0f, 1.0f, 0.01f, 1.0f, 0.6f);
    addFloat (layout, "filter_drive", "Drive", 1.0f, 10.0f, 0.01f, 1.0f, 1.0f);
    addFloat (layout, "env_attack", "Attack", 0.001f, 2.0f, 0.001f, 0.3f, 0.003f);
    addFloat (layout, "env_decay", "Decay", 0.01f, 4.0f, 0.001f, 0.3f, 0.3f);
    addFloat (layout, "env_sustain", "Sustain", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    addFloat (layout, "env_release", "Release", 0.01f, 4.0f, 0.001f, 0.3f, 0.08f);
    addFloat (layout, "accent_level", "Accent", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    addFloat (layout, "slide_time", "Slide Time", 0.01f, 0.2f, 0.001f, 1.0f, 0.06f);
    addFloat (layout, "synth_dist", "Distortion", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f);
    addFloat (layout, "bpm", "BPM", 60.0f, 200.0f, 0.1f, 1.0f, 120.0f);
    addFloat (layout, "swing", "Swing", 50.0f, 75.0f, 0.1f, 1.0f, 50.0f, "%");
    addFloat (layout, "reverb_size", "Reverb Size", 0.0f, 1.0f, 0.01f, 1.0f, 0.6f);
    addFloat (layout, "reverb_damp", "Reverb Damping", 0.0f, 1.0f, 0.01f, 1.0f, 0.5f);
    // Default index 2 is "3/16", which delayTimeQuarterNotes turns into 0.75 quarter notes.
    addChoice (layout, "delay_time", "Delay Time", { "1/16", "1/8", "3/16", "1/4", "3/8", "1/2" }, 2);
    addFloat (layout, "delay_feedback", "Delay Feedback", 0.0f, 0.9f, 0.01f, 1.0f, 0.4f);

    for (int i = 0; i < 8; ++i)
    {
        const int n = i + 1;
        const auto name = "Ch" + juce::String (n) + " " + stripNames[(size_t) i];
        // Index i is strip i + 1: HATS starts at pan 0.2, TOMS at -0.2 and PERC at -0.3, with the
        // rest centred; SNARE and CLAP start with reverb sends and SYNTH with a delay send.
        const float panDefault = i == 3 ? 0.2f : i == 5 ? -0.2f : i == 7 ? -0.3f : 0.0f;
        const float reverbDefault = i == 2 ? 0.12f : i == 4 ? 0.2f : 0.0f;
        const float delayDefault = i == 0 ? 0.15f : 0.0f;

        // Skew 2.5 puts more of the control's travel toward 6 dB than toward -60 dB; master volume
        // below keeps skew 1.
        addFloat (layout, stripParameterId (n, "vol"), name + " Volume", -60.0f, 6.0f, 0.1f, 2.5f, 0.0f, "dB");
        addFloat (layout, stripParameterId (n, "pan"), name + " Pan", -1.0f, 1.0f, 0.01f, 1.0f, panDefault);
        addBool (layout, stripParameterId (n, "mute"), name + " Mute");
        addBool (layout, stripParameterId (n, "solo"), name + " Solo");
        addFloat (layout, stripParameterId (n, "rev"), name + " Reverb Send", 0.0f, 1.0f, 0.01f, 1.0f,
                  reverbDefault);
        addFloat (layout, stripParameterId (n, "dly"), name + " Delay Send", 0.0f, 1.0f, 0.01f, 1.0f,
                  delayDefault);
    }

    // Added last, after the strips; with 20 controls above and 6 per strip this makes 69
    // parameters, the numParameters count.
    addFloat (layout, "master_volume", "Master Volume", -60.0f, 6.0f, 0.1f, 1.0f, 0.0f, "dB");
    return layout;
}
