#include "engine/StateDocument.h"
#include "sequencer/DemoPatterns.h"
#include "support/PatternBankComparison.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// tests/data holds a host blob and a preset file saved by the first release that wrote "version" 2, and a pair saved
// by the first that wrote 3 (the play mode and the selected pattern). Whatever the document becomes later, those
// files must keep loading to exactly the sound, the patterns and the song below.
namespace
{
juce::File dataFile (const char* name) { return juce::File (ONDREL_TEST_DATA_DIR).getChildFile (name); }

struct SavedValue
{
    const char* id;
    float value; // in the parameter's own units: index for a choice, 0 or 1 for a bool
};

// Every parameter away from its default and on its step grid.
const SavedValue savedParameters[] = {
    { "osc_waveform", 2 }, { "osc_tune", -7 }, { "osc_pulsewidth", 0.27f }, { "filter_cutoff", 1234.5f },
    { "filter_resonance", 0.83f }, { "filter_envmod", 0.41f }, { "filter_drive", 3.5f }, { "env_attack", 0.012f },
    { "env_decay", 1.25f }, { "env_sustain", 0.35f }, { "env_release", 0.456f }, { "accent_level", 0.9f },
    { "slide_time", 0.123f }, { "synth_dist", 0.22f }, { "bpm", 133.3f }, { "swing", 61.5f },
    { "reverb_size", 0.77f }, { "reverb_damp", 0.18f }, { "delay_time", 4 }, { "delay_feedback", 0.66f },
    { "ch1_vol", -3.3f }, { "ch1_pan", -0.9f }, { "ch1_mute", 0 }, { "ch1_solo", 1 }, { "ch1_rev", 0.07f }, { "ch1_dly", 0.8f },
    { "ch2_vol", -6.6f }, { "ch2_pan", 0.35f }, { "ch2_mute", 1 }, { "ch2_solo", 0 }, { "ch2_rev", 0.14f }, { "ch2_dly", 0.7f },
    { "ch3_vol", -9.9f }, { "ch3_pan", -0.45f }, { "ch3_mute", 1 }, { "ch3_solo", 1 }, { "ch3_rev", 0.21f }, { "ch3_dly", 0.6f },
    { "ch4_vol", -13.2f }, { "ch4_pan", 0.55f }, { "ch4_mute", 0 }, { "ch4_solo", 1 }, { "ch4_rev", 0.28f }, { "ch4_dly", 0.5f },
    { "ch5_vol", -16.5f }, { "ch5_pan", -0.65f }, { "ch5_mute", 1 }, { "ch5_solo", 0 }, { "ch5_rev", 0.35f }, { "ch5_dly", 0.4f },
    { "ch6_vol", 4.5f }, { "ch6_pan", 0.75f }, { "ch6_mute", 1 }, { "ch6_solo", 1 }, { "ch6_rev", 0.42f }, { "ch6_dly", 0.3f },
    { "ch7_vol", -59.9f }, { "ch7_pan", -1 }, { "ch7_mute", 0 }, { "ch7_solo", 1 }, { "ch7_rev", 1 }, { "ch7_dly", 0.2f },
    { "ch8_vol", -60 }, { "ch8_pan", 1 }, { "ch8_mute", 1 }, { "ch8_solo", 0 }, { "ch8_rev", 0.56f }, { "ch8_dly", 0.1f },
    { "master_volume", -4.2f },
};

// The saved patterns: an edited demo in 0, full patterns in 1 and 63, and pattern 2 with notes but no gate, which a
// document drops, so it reads back as a default pattern.
void savedPatterns (PatternBank& bank, bool asWritten)
{
    loadDemoPatterns (bank);
    bank.setChain ({ 0, 1, 1, 2, 63 });

    auto& demoSynth = bank.synthPatterns[0];
    demoSynth.length = 12;
    demoSynth.transpose = 3;
    demoSynth.steps[5].note = 60;
    demoSynth.steps[5].gate = true;

    auto& full = bank.synthPatterns[1];
    full.transpose = -12;
    for (int s = 0; s < 16; ++s)
    {
        auto& step = full.steps[(size_t) s];
        step.note = 24 + s * 5;
        step.gate = s % 4 != 3;
        step.accent = s % 3 == 0;
        step.slide = s % 5 == 1;
    }

    if (asWritten)
    {
        bank.synthPatterns[2].steps[0].note = 99;
        bank.synthPatterns[2].transpose = 5;
    }

    auto& last = bank.synthPatterns[63];
    last.length = 1;
    last.transpose = -24;
    last.steps[15].note = 127;
    last.steps[15].gate = true;
    last.steps[15].slide = true;

    auto& demoDrums = bank.drumPatterns[0];
    demoDrums.steps[1][6] = { true, 1.0f, 0.0f, 0.5f };
    demoDrums.steps[3][2].active = false;

    auto& drums = bank.drumPatterns[1];
    drums.length = 7;
    for (int row = 0; row < DrumPattern::numRows; ++row)
        for (int s = 0; s < 16; s += row + 1)
            drums.steps[(size_t) row][(size_t) s] = { (row + s) % 2 == 0, 0.125f * (float) (s % 9),
                                                      -24.0f + 4.5f * (float) row, (float) (s * 61 % 1000) / 1000.0f };

    auto& lastDrums = bank.drumPatterns[63];
    lastDrums.length = 16;
    lastDrums.steps[10][15] = { true, 0.333f, -24.0f, 1.0f };
}

// Version 3 saved the same sound and patterns with a longer song, in pattern mode on pattern 37 (a number no
// older document could have stored).
const std::vector<int> version3Song { 0, 1, 0, 1, 63, 63, 2, 0, 1, 1, 0, 63 };

void savedVersion3Patterns (PatternBank& bank, bool asWritten)
{
    savedPatterns (bank, asWritten);
    bank.setChain (version3Song);
}

// Version 4 saved the version 3 content with the drum voices' controls moved, rows on their other voices and rolls.
float savedDrumVoiceValue (int voice, int control)
{
    const float values[] { -12.0f + 1.5f * (float) voice, 0.05f * (float) (voice + 1), -40.0f + 2.5f * (float) voice,
                           0.02f + 0.06f * (float) voice };
    return values[control];
}

void savedVersion4Patterns (PatternBank& bank, bool asWritten)
{
    savedVersion3Patterns (bank, asWritten);
    for (int row : { 5, 9, 10 })
        bank.drumPatterns[1].setPlaysOtherVoice (row, true);
    bank.drumPatterns[63].setPlaysOtherVoice (7, true);
    const int rolls[] { 2, 3, 4, 1 };
    for (int s = 0; s < 4; ++s)
        bank.drumPatterns[1].steps[0][(size_t) s].ratchet = rolls[s];
    bank.drumPatterns[0].steps[2][14].ratchet = 3;
}

void expectSavedContent (OndrelProcessor& processor, int version = 2)
{
    // The table is in creation order, so each saved id meets its parameter. Parameters added since (the drum
    // voices' controls) were unknown to these documents: they load at their defaults, which sound as before.
    const auto& parameters = processor.getParameters();
    ASSERT_EQ ((size_t) parameters.size(), std::size (savedParameters) + (size_t) numDrumVoiceParameters);
    if (version < 4)
    {
        for (int i = (int) std::size (savedParameters); i < parameters.size(); ++i)
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
            ASSERT_NE (parameter, nullptr);
            EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getParameterID();
        }
    }
    else
    {
        const auto& voices = processor.parameterRefs.drumVoices;
        for (int v = 0; v < numDrumInstruments; ++v)
        {
            const auto& voice = voices[(size_t) v];
            const juce::RangedAudioParameter* controls[] { &voice.tune, &voice.decay, &voice.level, voice.tone };
            for (int c = 0; c < 4; ++c)
            {
                if (controls[c] != nullptr)
                {
                    EXPECT_NEAR (rawValue (processor, *controls[c]), savedDrumVoiceValue (v, c), 1.0e-4f)
                        << controls[c]->getParameterID();
                }
            }
        }
    }
    for (size_t i = 0; i < std::size (savedParameters); ++i)
    {
        const auto& saved = savedParameters[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr) << saved.id;
        ASSERT_EQ (parameter->getParameterID(), saved.id);
        const auto value = ParameterReferences::valueIn (processor.parameters, *parameter).load();
        EXPECT_NEAR (value, saved.value, 1.0e-4f * std::max (1.0f, std::abs (saved.value))) << saved.id;
    }

    auto expected = std::make_unique<PatternBank>();
    if (version == 2)
        savedPatterns (*expected, false);
    else if (version == 3)
        savedVersion3Patterns (*expected, false);
    else
        savedVersion4Patterns (*expected, false);
    EXPECT_TRUE (banksMatch (*expected, processor.getEngine().getPatternBank()));

    // Version 2 knew only the chain, which played as a song: it still does, and the window shows its first bar.
    const auto& player = processor.getEngine().getSongPlayer();
    EXPECT_EQ (player.getMode(), version == 2 ? PlayMode::Song : PlayMode::Pattern);
    EXPECT_EQ (player.getSelectedPattern(), version == 2 ? 0 : 37);
}

juce::ValueTree documentOfBlob (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// Moves every drum voice control away from its default, as a session would have before loading a document.
void moveDrumVoiceControls (OndrelProcessor& processor)
{
    for (const auto& voice : processor.parameterRefs.drumVoices)
        for (auto* parameter : { &voice.tune, &voice.decay, &voice.level, voice.tone })
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (0.9f);
}

// The document a processor writes after loading an older one, without the parameters added since; those must
// all have been written at their defaults.
juce::ValueTree withoutAddedParameters (juce::ValueTree document, OndrelProcessor& processor)
{
    auto parameters = document.getChildWithName ("OndrelParameters");
    for (int i = parameters.getNumChildren(); --i >= 0;)
    {
        const auto param = parameters.getChild (i);
        if (! param.getProperty ("id").toString().startsWith ("drum_"))
            continue;

        auto* parameter = processor.parameters.getParameter (param.getProperty ("id").toString());
        EXPECT_NE (parameter, nullptr);
        if (parameter != nullptr)
        {
            EXPECT_FLOAT_EQ ((float) (double) param.getProperty ("value"),
                             parameter->convertFrom0to1 (parameter->getDefaultValue()))
                << param.getProperty ("id").toString();
        }
        parameters.removeChild (i, nullptr);
    }
    return document;
}
} // namespace

TEST (StateCompatibility, TheVersion2HostBlobLoadsEveryParameterAndPattern)
{
    juce::MemoryBlock blob;
    ASSERT_TRUE (dataFile ("state-version2.bin").loadFileAsData (blob));

    OndrelProcessor processor;
    moveDrumVoiceControls (processor);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (processor.stateRevision.load(), 1);
    expectSavedContent (processor);
}

TEST (StateCompatibility, TheVersion2PresetFileLoadsLikeTheBlob)
{
    const auto xml = juce::parseXML (dataFile ("version2.ondrel"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Version 2");

    OndrelProcessor processor;
    moveDrumVoiceControls (processor);
    EXPECT_TRUE (processor.loadStateTree (juce::ValueTree::fromXml (*xml)));
    expectSavedContent (processor);
}

TEST (StateCompatibility, AVersion2DocumentIsWrittenBackWithOnlyTheLaterAdditions)
{
    // Nothing of a version 2 document changes meaning: saved again it gains the version number, the writer, the two
    // song settings it implied (its five-bar chain plays as the song) and the drum voice controls at their defaults,
    // and nothing else.
    juce::MemoryBlock blob;
    ASSERT_TRUE (dataFile ("state-version2.bin").loadFileAsData (blob));
    auto expected = documentOfBlob (blob);
    ASSERT_TRUE (expected.isValid());
    expected.setProperty ("version", 4, nullptr);
    expected.setProperty ("writer", StateDocument::writerName(), nullptr);
    auto patterns = expected.getChildWithName ("Patterns");
    patterns.setProperty ("mode", "song", nullptr);
    patterns.setProperty ("selected", 0, nullptr);

    OndrelProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    juce::MemoryBlock written;
    processor.getStateInformation (written);
    const auto rewritten = withoutAddedParameters (documentOfBlob (written), processor);

    EXPECT_TRUE (rewritten.isEquivalentTo (expected)) << rewritten.toXmlString() << "\nversus\n" << expected.toXmlString();
}

TEST (StateCompatibility, TheVersion3HostBlobAndPresetFileLoadEveryParameterPatternAndTheSong)
{
    juce::MemoryBlock blob;
    ASSERT_TRUE (dataFile ("state-version3.bin").loadFileAsData (blob));
    OndrelProcessor fromBlob;
    moveDrumVoiceControls (fromBlob);
    fromBlob.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (fromBlob.stateRevision.load(), 1);
    expectSavedContent (fromBlob, 3);

    const auto xml = juce::parseXML (dataFile ("version3.ondrel"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Version 3");
    OndrelProcessor fromPreset;
    EXPECT_TRUE (fromPreset.loadStateTree (juce::ValueTree::fromXml (*xml)));
    expectSavedContent (fromPreset, 3);
}

TEST (StateCompatibility, AVersion3DocumentIsWrittenBackWithOnlyTheDrumVoiceControlsAdded)
{
    // Version 4 added the drum voices' controls; a version 3 document gains them at their defaults, its version
    // number and the writer, and nothing else.
    juce::MemoryBlock blob;
    ASSERT_TRUE (dataFile ("state-version3.bin").loadFileAsData (blob));
    auto saved = documentOfBlob (blob);
    ASSERT_TRUE (saved.isValid());
    saved.setProperty ("version", 4, nullptr);
    saved.setProperty ("writer", StateDocument::writerName(), nullptr);

    OndrelProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    juce::MemoryBlock written;
    processor.getStateInformation (written);
    const auto rewritten = withoutAddedParameters (documentOfBlob (written), processor);

    EXPECT_TRUE (rewritten.isEquivalentTo (saved)) << rewritten.toXmlString() << "\nversus\n" << saved.toXmlString();
}

TEST (StateCompatibility, TheVersion4HostBlobAndPresetFileLoadTheDrumVoiceControlsRowVoicesAndRolls)
{
    juce::MemoryBlock blob;
    ASSERT_TRUE (dataFile ("state-version4.bin").loadFileAsData (blob));
    OndrelProcessor fromBlob;
    fromBlob.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (fromBlob.stateRevision.load(), 1);
    expectSavedContent (fromBlob, 4);

    const auto xml = juce::parseXML (dataFile ("version4.ondrel"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Version 4");
    OndrelProcessor fromPreset;
    EXPECT_TRUE (fromPreset.loadStateTree (juce::ValueTree::fromXml (*xml)));
    expectSavedContent (fromPreset, 4);
}

TEST (StateCompatibility, ThisVersionStillWritesTheVersion4Document)
{
    // When this fails the document has changed: raise "version", keep these files loading as they do, and add
    // fixtures of the new version beside them. The writer alone, which names the release, is no change.
    juce::MemoryBlock blob;
    ASSERT_TRUE (dataFile ("state-version4.bin").loadFileAsData (blob));
    auto saved = documentOfBlob (blob);
    ASSERT_TRUE (saved.isValid());
    saved.setProperty ("writer", StateDocument::writerName(), nullptr);

    OndrelProcessor processor;
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    juce::MemoryBlock written;
    processor.getStateInformation (written);
    const auto rewritten = documentOfBlob (written);

    EXPECT_TRUE (rewritten.isEquivalentTo (saved)) << rewritten.toXmlString() << "\nversus\n" << saved.toXmlString();
}
