// Every one of the sixteen drum voices can be played from MIDI, from the window's TRIG buttons and from the
// sequencer, and each voice's own controls reach its sound.
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace
{
using DI = DrumInstrument;

struct DrumRig : PreparedProcessor
{
    DrumRig() : PreparedProcessor (44100.0, 256) {}

    void play (int numSamples, const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        auto copy = midi;
        processor->processBlock (buffer, copy);
        peak = juce::jmax (peak, buffer.getMagnitude (0, numSamples));
    }

    std::set<DI> sounding() const
    {
        std::set<DI> voices;
        for (int i = 0; i < numDrumInstruments; ++i)
            if (processor->getEngine().getDrumKit().isSounding (static_cast<DI> (i)))
                voices.insert (static_cast<DI> (i));
        return voices;
    }

    // Silences every voice, as a host's release does.
    void silence()
    {
        processor->releaseResources();
        peak = 0.0f;
    }

    float peak = 0.0f;
};

// The channel-10 note map as the README lists it.
const std::map<int, DI> noteMap {
    { 35, DI::Kick },      { 36, DI::Kick },      { 37, DI::Rimshot },   { 38, DI::Snare },    { 39, DI::Clap },
    { 40, DI::Snare },     { 41, DI::LowTom },    { 42, DI::ClosedHat }, { 43, DI::LowTom },   { 44, DI::ClosedHat },
    { 45, DI::MidTom },    { 46, DI::OpenHat },   { 47, DI::MidTom },    { 48, DI::HighTom },  { 49, DI::Cymbal },
    { 50, DI::HighTom },   { 51, DI::Cymbal },    { 52, DI::Cymbal },    { 55, DI::Cymbal },   { 56, DI::Cowbell },
    { 57, DI::Cymbal },    { 59, DI::Cymbal },    { 62, DI::HighConga }, { 63, DI::HighConga }, { 64, DI::LowConga },
    { 65, DI::MidConga },  { 70, DI::Maracas },   { 75, DI::Claves },
};
} // namespace

TEST (DrumReach, EveryNoteOfTheMapPlaysItsVoiceAndNoOtherNotePlaysAny)
{
    DrumRig rig;
    std::set<DI> reached;

    for (int note = 0; note < 128; ++note)
    {
        SCOPED_TRACE ("note " + std::to_string (note));
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8) 100), 3);
        rig.play (64, midi);

        const auto expected = noteMap.find (note);
        if (expected == noteMap.end())
        {
            EXPECT_TRUE (rig.sounding().empty());
        }
        else
        {
            EXPECT_EQ (rig.sounding(), std::set<DI> { expected->second });
            reached.insert (expected->second);
        }
        rig.silence();
    }

    EXPECT_EQ (reached.size(), (size_t) numDrumInstruments);
}

TEST (DrumReach, TrigPlaysEachOfTheSixteenVoices)
{
    DrumRig rig;
    for (int i = 0; i < numDrumInstruments; ++i)
    {
        const auto instrument = static_cast<DI> (i);
        rig.processor->getEngine().triggerDrumPreview (instrument);
        rig.play (64);
        EXPECT_EQ (rig.sounding(), std::set<DI> { instrument }) << "instrument " << i;
        rig.silence();
    }
}

TEST (DrumReach, TheVoiceControlsReachTheKitClampedAndConverted)
{
    DrumRig rig;
    const auto& snare = rig.params.drumVoices[(size_t) DI::Snare];
    PreparedProcessor::setParameter (snare.tune, -7.5f);
    PreparedProcessor::setParameter (snare.decay, 0.9f);
    PreparedProcessor::setParameter (snare.level, -6.0f);
    PreparedProcessor::setParameter (*snare.tone, 0.25f);
    PreparedProcessor::setParameter (rig.params.drumVoices[(size_t) DI::Claves].level, -60.0f);
    rig.play (32);

    const auto& kit = rig.processor->getEngine().getDrumKit();
    const auto& settings = kit.getVoiceSettings (DI::Snare);
    EXPECT_FLOAT_EQ (settings.tune, -7.5f);
    EXPECT_FLOAT_EQ (settings.decay, 0.9f);
    EXPECT_NEAR (settings.gain, 0.501f, 0.001f);
    EXPECT_FLOAT_EQ (settings.tone, 0.25f);
    EXPECT_EQ (kit.getVoiceSettings (DI::Claves).gain, 0.0f); // the bottom of the range is silence

    // Every other voice keeps its basic sound, and the two without a tone control keep the middle.
    for (int i = 0; i < numDrumInstruments; ++i)
    {
        if (i == (int) DI::Snare || i == (int) DI::Claves)
            continue;
        const auto& other = kit.getVoiceSettings (static_cast<DI> (i));
        EXPECT_EQ (other.tune, 0.0f) << i;
        EXPECT_EQ (other.decay, 0.5f) << i;
        EXPECT_EQ (other.gain, 1.0f) << i;
        EXPECT_EQ (other.tone, 0.5f) << i;
    }

    // A silenced voice is triggered and plays nothing.
    rig.processor->getEngine().triggerDrumPreview (DI::Claves);
    rig.play (2048);
    EXPECT_EQ (rig.peak, 0.0f);
}
