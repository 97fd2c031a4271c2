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

TEST (DrumReach, TheSequencerPlaysEveryVoiceThroughTheRowsAndTheirOtherVoices)
{
    // Every row on its first step, once with every row on its own voice and once with every row that has one on
    // its other voice (a row without one keeps its own).
    std::set<DI> heard[2];
    for (const bool other : { false, true })
    {
        DrumRig rig;
        auto& bank = rig.processor->getEngine().getPatternBank();
        bank.resetAll();
        for (int row = 0; row < numDrumRows; ++row)
        {
            bank.drumPatterns[0].steps[(size_t) row][0].active = true;
            bank.drumPatterns[0].setPlaysOtherVoice (row, other);
        }
        rig.processor->getEngine().publishPatterns();
        rig.processor->getEngine().getClock().requestStart();
        rig.play (64);
        heard[other ? 1 : 0] = rig.sounding();
    }

    std::set<DI> own, others, all;
    for (int row = 0; row < numDrumRows; ++row)
    {
        own.insert (static_cast<DI> (row));
        others.insert (voiceOfRow (row, true));
    }
    EXPECT_EQ (heard[0], own);
    EXPECT_EQ (heard[1], others);
    EXPECT_EQ (others.count (DI::Clap), 1u);
    for (auto voice : { DI::LowConga, DI::MidConga, DI::HighConga, DI::Claves, DI::Maracas })
        EXPECT_EQ (others.count (voice), 1u) << (int) voice;
    all.insert (own.begin(), own.end());
    all.insert (others.begin(), others.end());
    EXPECT_EQ (all.size(), (size_t) numDrumInstruments);
}

namespace
{
// First samples of hits: a sample that sounds after at least 200 silent ones.
std::vector<int> onsets (const std::vector<float>& samples)
{
    std::vector<int> found;
    int silent = 200;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        if (samples[i] != 0.0f && silent >= 200)
            found.push_back ((int) i);
        silent = samples[i] == 0.0f ? silent + 1 : 0;
    }
    return found;
}
} // namespace

TEST (DrumReach, RatchetsPlayEvenlySpacedHitsOnTheSampleAtEveryBlockSizeAndWithSwing)
{
    // The rim row on the claves, shortened to half a millisecond so every hit of a roll stands alone. At 120 BPM
    // and 44.1 kHz a beat is 22050 samples; swing 60 % moves step 1 by 0.05 beats, so step 0 lasts 0.3 beats
    // (6615 samples) and step 1 0.2 (4410). Step 0 rolls four hits, step 1 three, step 2 plays once; a hit lands
    // where the clock puts a tick at that time, on the first sample at or after it. The swing reaches the clock as
    // the float nearest 0.6, a hair above it, which moves step 1 and the first hit after it a sample later.
    const std::vector<int> expected { 0, 1654, 3308, 4962, 6616, 6616 + 1470, 6616 + 2939, 6615 + 4410 };

    for (const int blockSize : { 1, 37, 256, 512, 4096 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        PreparedProcessor rig (44100.0, std::min (blockSize, 1024)); // blocks longer than prepared are split
        auto& engine = rig.processor->getEngine();
        auto& bank = engine.getPatternBank();
        bank.resetAll();
        auto& pattern = bank.drumPatterns[0];
        pattern.length = 3;
        pattern.setPlaysOtherVoice (9, true);
        const int ratchets[] = { 4, 3, 1 };
        for (int s = 0; s < 3; ++s)
        {
            pattern.steps[9][(size_t) s].active = true;
            pattern.steps[9][(size_t) s].ratchet = ratchets[s];
        }
        PreparedProcessor::setParameter (rig.params.swing, 60.0f);
        PreparedProcessor::setParameter (rig.params.drumVoices[(size_t) DI::Claves].decay, 0.0f);
        engine.publishPatterns();
        engine.getClock().requestStart();

        const int latency = rig.processor->getLatencySamples();
        std::vector<float> out;
        for (int done = 0; done < 12000 + latency; done += blockSize)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            rig.processor->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        auto found = onsets (out);
        for (auto& at : found)
            at -= latency;
        EXPECT_EQ (found, expected);
    }
}
