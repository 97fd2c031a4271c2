/*
 * Checks the processor's parameter set against a hand-written table giving each parameter's ID,
 * display name, label, version hint, range, skew and default, in the exact order the processor
 * creates them. expectedParameters builds that table: twenty global rows, six rows for each of
 * eight strips, master volume, then three or four rows per drum voice. The first test walks the
 * table against getParameters index by index. The other tests check that the typed references in
 * parameterRefs are those same objects in the same order, that choice texts keep their order, that
 * skews put normalised midpoints where expected, and that tempo and swing end up at their range
 * ends when set outside 0 to 1.
 */
#include "engine/OndrelProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Picks which JUCE parameter class a row must be, and so which of its fields the first test
// compares.
enum class Kind { Float, Choice, Bool };

// For Choice rows, max is the last index, so the choice count is max + 1, and defaultValue is the
// default index; Bool rows are only checked for being off by default.
struct ParameterRow
{
    std::string id;
    std::string name;
    Kind kind;
    float min, max, step, skew, defaultValue;
    std::string label;
    // Stays 1 for every row except the drum voice rows, which pass 2.
    int versionHint = 1;
};

// The whole table, in creation order.
std::vector<ParameterRow> expectedParameters()
{
    // Fields are positional: id, name, kind, min, max, step, skew, default, label, then the
    // optional version hint.
    std::vector<ParameterRow> rows {
        { "osc_waveform", "Waveform", Kind::Choice, 0, 3, 1, 1, 0, "" },
        { "osc_tune", "Tune", Kind::Float, -24, 24, 1, 1, 0, "st" },
        { "osc_pulsewidth", "Pulse Width", Kind::Float, 0.1f, 0.9f, 0.01f, 1, 0.5f, "%" },
        { "filter_cutoff", "Cutoff", Kind::Float, 20, 20000, 0.1f, 0.3f, 500, "Hz" },
        { "filter_resonance", "Resonance", Kind::Float, 0, 1, 0.01f, 1, 0.6f, "%" },
        { "filter_envmod", "Env Mod", Kind::Float, 0, 1, 0.01f, 1, 0.6f, "%" },
        { "filter_drive", "Drive", Kind::Float, 1, 10, 0.01f, 1, 1, "dB" },
        { "env_attack", "Attack", Kind::Float, 0.001f, 2, 0.001f, 0.3f, 0.003f, "s" },
        { "env_decay", "Decay", Kind::Float, 0.01f, 4, 0.001f, 0.3f, 0.3f, "s" },
        { "env_sustain", "Sustain", Kind::Float, 0, 1, 0.01f, 1, 0, "%" },
        { "env_release", "Release", Kind::Float, 0.01f, 4, 0.001f, 0.3f, 0.08f, "s" },
        { "accent_level", "Accent", Kind::Float, 0, 1, 0.01f, 1, 0.5f, "%" },
        { "slide_time", "Slide Time", Kind::Float, 0.01f, 0.2f, 0.001f, 1, 0.06f, "s" },
        { "synth_dist", "Distortion", Kind::Float, 0, 1, 0.01f, 1, 0, "%" },
        { "bpm", "BPM", Kind::Float, 60, 200, 0.1f, 1, 120, "BPM" },
        { "swing", "Swing", Kind::Float, 50, 75, 0.1f, 1, 50, "%" },
        { "reverb_size", "Reverb Size", Kind::Float, 0, 1, 0.01f, 1, 0.6f, "%" },
        { "reverb_damp", "Reverb Damping", Kind::Float, 0, 1, 0.01f, 1, 0.5f, "%" },
        { "delay_time", "Delay Time", Kind::Choice, 0, 5, 1, 1, 2, "" },
        { "delay_feedback", "Delay Feedback", Kind::Float, 0, 0.9f, 0.01f, 1, 0.4f, "%" },
    };

    // Indexed by strip 0 to 7: the strip's name suffix, then its default pan, reverb send and
    // delay send.
    const char* names[] = { "SYNTH", "KICK", "SNARE", "HATS", "CLAP", "TOMS", "CYMBAL", "PERC" };
    const float pans[] = { 0, 0, 0, 0.2f, 0, -0.2f, 0, -0.3f };
    const float revs[] = { 0, 0, 0.12f, 0, 0.2f, 0, 0, 0 };
    const float dlys[] = { 0.15f, 0, 0, 0, 0, 0, 0, 0 };

    for (int i = 0; i < 8; ++i)
    {
        // Strips are numbered from 1, so i = 0 yields the ID "ch1_vol" and the name "Ch1 SYNTH
        // Volume".
        const auto n = std::to_string (i + 1);
        const auto id = "ch" + n + "_";
        const auto name = "Ch" + n + " " + names[i];
        // Strip volume uses skew 2.5, whereas master volume below has the same range but skew 1.
        rows.push_back ({ id + "vol", name + " Volume", Kind::Float, -60, 6, 0.1f, 2.5f, 0, "dB" });
        rows.push_back ({ id + "pan", name + " Pan", Kind::Float, -1, 1, 0.01f, 1, pans[i], "" });
        rows.push_back ({ id + "mute", name + " Mute", Kind::Bool, 0, 1, 1, 1, 0, "" });
        rows.push_back ({ id + "solo", name + " Solo", Kind::Bool, 0, 1, 1, 1, 0, "" });
        rows.push_back ({ id + "rev", name + " Reverb Send", Kind::Float, 0, 1, 0.01f, 1, revs[i], "%" });
        rows.push_back ({ id + "dly", name + " Delay Send", Kind::Float, 0, 1, 0.01f, 1, dlys[i], "%" });
    }

    rows.push_back ({ "master_volume", "Master Volume", Kind::Float, -60, 6, 0.1f, 1, 0, "dB" });

    // The drum voices' own controls, appended later: every voice has tune, decay and level, all but the last two a
    // tone, and each default leaves the voice sounding as it did before it had them.
    const std::pair<const char*, const char*> voices[] = {
        { "kick", "Kick" },         { "snare", "Snare" },          { "closedhat", "Closed Hat" },
        { "openhat", "Open Hat" },  { "clap", "Clap" },            { "lowtom", "Low Tom" },
        { "midtom", "Mid Tom" },    { "hightom", "High Tom" },     { "cymbal", "Cymbal" },
        { "rimshot", "Rimshot" },   { "cowbell", "Cowbell" },      { "lowconga", "Low Conga" },
        { "midconga", "Mid Conga" }, { "highconga", "High Conga" }, { "maracas", "Maracas" },
        { "claves", "Claves" },
    };
    for (const auto& [voiceId, voiceName] : voices)
    {
        const auto id = std::string ("drum_") + voiceId + "_";
        const std::string name = voiceName;
        rows.push_back ({ id + "tune", name + " Tune", Kind::Float, -12, 12, 0.1f, 1, 0, "st", 2 });
        rows.push_back ({ id + "decay", name + " Decay", Kind::Float, 0, 1, 0.01f, 1, 0.5f, "%", 2 });
        rows.push_back ({ id + "level", name + " Level", Kind::Float, -60, 6, 0.1f, 2.5f, 0, "dB", 2 });
        // Without a tone for the last two voices, sixteen voices give 16 * 3 + 14 = 62 rows.
        if (name != "Maracas" && name != "Claves")
            rows.push_back ({ id + "tone", name + " Tone", Kind::Float, 0, 1, 0.01f, 1, 0.5f, "%", 2 });
    }
    return rows;
}
} // namespace

TEST (ParameterSet, EveryParameterMatchesTheTableInCreationOrder)
{
    OndrelProcessor processor;
    const auto& params = processor.getParameters();
    const auto expected = expectedParameters();
    // 131 = 20 global + 48 strip + 1 master + 62 drum rows; both sizes are asserted first so that
    // indexing params by i cannot run past either list.
    ASSERT_EQ (params.size(), 131);
    ASSERT_EQ (expected.size(), 131u);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE (row.id);
        // If the cast fails, the ASSERT ends the test before p is dereferenced.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID().toStdString(), row.id);
        // A length of 100 is large enough for the full name to be compared without truncation.
        EXPECT_EQ (p->getName (100).toStdString(), row.name);
        EXPECT_EQ (p->getLabel().toStdString(), row.label);
        EXPECT_EQ (p->getVersionHint(), row.versionHint);

        switch (row.kind)
        {
            case Kind::Float:
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (p);
                ASSERT_NE (f, nullptr);
                const auto& range = f->getNormalisableRange();
                EXPECT_FLOAT_EQ (range.start, row.min);
                EXPECT_FLOAT_EQ (range.end, row.max);
                EXPECT_FLOAT_EQ (range.interval, row.step);
                EXPECT_FLOAT_EQ (range.skew, row.skew);
                EXPECT_FALSE (range.symmetricSkew);
                // get() returns the plain value in range units rather than 0 to 1, so it can be
                // compared with the table's default.
                EXPECT_NEAR (f->get(), row.defaultValue, 1e-5f);
                break;
            }
            case Kind::Choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (c, nullptr);
                EXPECT_EQ (c->choices.size(), (int) row.max + 1);
                EXPECT_EQ (c->getIndex(), (int) row.defaultValue);
                break;
            }
            case Kind::Bool:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                // getValue is normalised, so anything above 0.5 would mean the switch starts on.
                EXPECT_FALSE (p->getValue() > 0.5f);
                break;
        }

        // The raw value is snapped to the step grid, so allow float rounding.
        EXPECT_NEAR (ParameterReferences::valueIn (processor.parameters, *p).load(), row.defaultValue, 1e-5f);
    }
}

TEST (ParameterSet, TypedReferencesAreTheTreesParametersInCreationOrder)
{
    OndrelProcessor processor;
    const auto& r = processor.parameterRefs;
    // This list has to follow the same order as expectedParameters for the index-by-index
    // comparison below to hold.
    std::vector<const juce::AudioProcessorParameter*> typed {
        &r.oscWaveform, &r.oscTune,     &r.oscPulseWidth, &r.filterCutoff, &r.filterResonance, &r.filterEnvMod,
        &r.filterDrive, &r.envAttack,   &r.envDecay,      &r.envSustain,   &r.envRelease,      &r.accentLevel,
        &r.slideTime,   &r.synthDist,   &r.bpm,           &r.swing,        &r.reverbSize,      &r.reverbDamp,
        &r.delayTime,   &r.delayFeedback,
    };
    for (const auto& strip : r.strips)
        typed.insert (typed.end(), { &strip.volume, &strip.pan, &strip.mute, &strip.solo, &strip.reverbSend, &strip.delaySend });
    typed.push_back (&r.masterVolume);
    for (const auto& voice : r.drumVoices)
    {
        typed.insert (typed.end(), { &voice.tune, &voice.decay, &voice.level });
        // tone is null for voices that have no tone control; skipping it keeps this list the same
        // length as the tree's.
        if (voice.tone != nullptr)
            typed.push_back (voice.tone);
    }

    const auto& params = processor.getParameters();
    // Checked before the loop, because the loop indexes typed by params' positions.
    ASSERT_EQ (typed.size(), (size_t) params.size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (typed[(size_t) i], params[i]) << "parameter " << i << ", " << params[i]->getName (100);
}

TEST (ParameterSet, ChoiceTextsKeepTheirOrder)
{
    OndrelProcessor processor;
    // The whole StringArray is compared, so the order of the texts counts as well as their
    // content.
    EXPECT_EQ (processor.parameterRefs.oscWaveform.choices, juce::StringArray ({ "Saw", "Sine", "Pulse", "Square" }));
    EXPECT_EQ (processor.parameterRefs.delayTime.choices, juce::StringArray ({ "1/16", "1/8", "3/16", "1/4", "3/8", "1/2" }));
}

TEST (ParameterSet, NormalisedMidpointsFollowTheSkews)
{
    OndrelProcessor processor;
    const auto& r = processor.parameterRefs;
    struct Case { juce::RangedAudioParameter& parameter; float expected; float tolerance; };
    // Worked values: cutoff 20 + 19980 * 0.5^(1/0.3) ≈ 20 + 19980 * 0.0992 ≈ 2002; attack 0.001 +
    // 1.999 * 0.0992 ≈ 0.2; strip volume -60 + 66 * 0.5^(1/2.5) ≈ -60 + 66 * 0.758 ≈ -10; master
    // volume -60 + 66 * 0.5 = -27.
    const Case cases[] = {
        { r.filterCutoff, 2002.0f, 5.0f },        // skew 0.3 gives the low end most of the travel
        { r.envAttack, 0.2f, 0.005f },
        { r.strips[0].volume, -10.0f, 0.2f },     // skew 2.5 gives the top of the range most of the travel
        { r.masterVolume, -27.0f, 0.001f },       // linear
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter.getParameterID().toStdString());
        // convertFrom0to1 applies the range's skew, so the result shows where half of the
        // control's travel lands.
        EXPECT_NEAR (c.parameter.convertFrom0to1 (0.5f), c.expected, c.tolerance);
    }
}

TEST (ParameterSet, TempoAndSwingCannotLeaveTheirRanges)
{
    OndrelProcessor processor;
    juce::RangedAudioParameter* bpm = &processor.parameterRefs.bpm;
    juce::RangedAudioParameter* swing = &processor.parameterRefs.swing;

    // Each tuple holds the parameter and its range ends; -1 and 2 lie outside 0 to 1, and the
    // value read back has to convert to exactly the lowest and highest tempo or swing.
    for (auto [param, lowest, highest] : { std::tuple { bpm, 60.0f, 200.0f }, std::tuple { swing, 50.0f, 75.0f } })
    {
        param->setValueNotifyingHost (-1.0f);
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getValue()), lowest);
        param->setValueNotifyingHost (2.0f);
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getValue()), highest);
    }
}
