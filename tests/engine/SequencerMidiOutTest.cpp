#include "engine/MidiExport.h"
#include "engine/MidiSchedule.h"
#include "support/ProcessorFixture.h"
#include "support/TwoPatternSong.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <vector>

// The plug-ins send what the sequencer plays as MIDI: the bass line on channel 1 and the drums on channel 10, each
// event on the sample it sounds on, written as the MIDI export writes the same song.

namespace
{
// One channel event: its sample from the start of the render, status byte, note, velocity.
using Event = std::tuple<juce::int64, int, int, int>;

Event eventAt (juce::int64 sample, const juce::MidiMessage& m)
{
    return { sample, (int) m.getRawData()[0], m.getNoteNumber(), m.isNoteOn() ? (int) m.getVelocity() : 0 };
}

// The two-pattern song (accents, slides into other and into the same note, swing, a short transposed pattern),
// with rolls of two to four hits, one of them across a switched row, and rows switched to their other voices.
void writeSongWithRolls (OndrelProcessor& processor)
{
    TwoPatternSong::write (processor);
    auto& bank = processor.getEngine().getPatternBank();

    const auto roll = [&] (int pattern, int row, int step, int hits, float level)
    {
        auto& s = bank.drumPatterns[(size_t) pattern].steps[(size_t) row][(size_t) step];
        s.active = true;
        s.level = level;
        s.ratchet = hits;
    };
    roll (0, 1, 12, 3, 0.75f);  // snare
    roll (0, 2, 15, 4, 1.0f);   // closed hat, to the bar line
    roll (1, 0, 10, 2, 1.0f);   // kick
    roll (1, 5, 11, 3, 0.75f);  // low tom row, playing its conga

    auto& switched = bank.drumPatterns[1];
    for (int row : { 5, 9, 10 })
        switched.setPlaysOtherVoice (row, true);

    processor.getEngine().getSongPlayer().setMode (PlayMode::Song);
}

// Runs the song for numSamples in blocks of blockSize with MIDI out on, stops the transport at numSamples and
// returns every event that came out, with a note played in from outside in the first bar.
std::vector<Event> midiOutOf (OndrelProcessor& processor, juce::int64 numSamples, int blockSize)
{
    std::vector<Event> events;
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    processor.getEngine().publishPatterns();
    processor.getEngine().getClock().requestStart();

    for (juce::int64 position = 0; position <= numSamples; position += blockSize)
    {
        if (position == numSamples)
            processor.getEngine().getClock().requestStop();

        const auto n = (int) std::min<juce::int64> (blockSize, std::max<juce::int64> (1, numSamples - position));
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        midi.clear();
        if (position == 10 * blockSize)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
            midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 5);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 20), 7);
        }
        processor.processBlock (block, midi);

        for (const auto metadata : midi)
            events.push_back (eventAt (position + metadata.samplePosition, metadata.getMessage()));

        if (position == numSamples)
            break;
        if (position + blockSize > numSamples)
            position = numSamples - blockSize;
    }
    return events;
}

std::vector<Event> exportedEvents (OndrelProcessor& processor, int bars, double sampleRate)
{
    const auto& bank = processor.getEngine().getPatternBank();
    std::vector<int> played;
    for (int bar = 0; bar < bars; ++bar)
        played.push_back (bank.getChainEntry (bar % bank.getChainLength()));

    const auto file = MidiExport::create (bank, played, rawValue (processor, processor.parameterRefs.bpm),
                                          rawValue (processor, processor.parameterRefs.swing) / 100.0f);
    MidiSchedule schedule (file, sampleRate);
    juce::MidiBuffer all;
    schedule.addEventsForBlock (0, (int) schedule.getLengthInSamples(), all);

    std::vector<Event> events;
    for (const auto metadata : all)
        events.push_back (eventAt (metadata.samplePosition, metadata.getMessage()));
    return events;
}
} // namespace

// Two passes of the two-bar song, at two rates and block sizes that cut steps and rolls anywhere: the same note-ons
// and note-offs on the same samples as the exported file gives when played at that rate. Nothing of the MIDI played
// in comes back out.
TEST (SequencerMidiOut, MatchesTheMidiExportSampleForSampleOverASongWithRollsAndSlides)
{
    constexpr int bars = 4;
    for (const auto& [rate, blockSize] : { std::pair { 44100.0, 512 }, { 48000.0, 173 } })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
        OndrelProcessor processor (OndrelProcessor::Outputs::withStripsAndMidi);
        writeSongWithRolls (processor);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        const auto numSamples = (juce::int64) std::llround (bars * 2.0 * rate); // 2 s a bar at 120 BPM
        auto sent = midiOutOf (processor, numSamples, blockSize);
        auto expected = exportedEvents (processor, bars, rate);
        ASSERT_GT (expected.size(), 100u);

        // Order within one sample is the host's business, apart from a note's off before its next on (below).
        std::sort (sent.begin(), sent.end());
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (sent, expected);

        const auto rolledHits = std::count_if (sent.begin(), sent.end(),
                                               [] (const Event& e) { return std::get<1> (e) == 0x99 && std::get<2> (e) == 42; });
        EXPECT_EQ (rolledHits, 2 * (8 + 3)) << "eight hat hits a bar, the last one rolled four times";
        const auto congas = std::count_if (sent.begin(), sent.end(),
                                           [] (const Event& e) { return std::get<1> (e) == 0x99 && std::get<2> (e) == 64; });
        EXPECT_EQ (congas, 2 * (1 + 3)) << "the switched tom row plays its conga, once and as a roll of three";

        processor.releaseResources();
    }
}

// However blocks fall, a host never sees a note start while it sounds, nor one left sounding after the stop.
TEST (SequencerMidiOut, EveryNoteEndsOnceAndNeverStartsWhileItSounds)
{
    OndrelProcessor processor (OndrelProcessor::Outputs::withStripsAndMidi);
    writeSongWithRolls (processor);
    processor.prepareToPlay (44100.0, 64);

    // Stopped in the middle of a bar, where the bass holds a slid note.
    std::map<std::pair<int, int>, bool> sounding;
    for (const auto& [sample, status, note, velocity] : midiOutOf (processor, 44100 * 3 + 1234, 64))
    {
        auto& on = sounding[{ status & 0x0f, note }];
        if ((status & 0xf0) == 0x90)
        {
            EXPECT_FALSE (on) << "note " << note << " started again at " << sample << " while it sounded";
            on = true;
        }
        else
        {
            EXPECT_TRUE (on) << "note " << note << " ended at " << sample << " without sounding";
            on = false;
        }
    }
    for (const auto& [key, on] : sounding)
        EXPECT_FALSE (on) << "note " << key.second << " on channel " << key.first + 1 << " hangs";
}

// MIDI out switched off: nothing goes out, neither the sequencer nor what came in; switched off while notes sound,
// they end at the start of the next block. The standalone application sends nothing.
TEST (SequencerMidiOut, SwitchedOffItSendsNothingAndEndsWhatSounds)
{
    OndrelProcessor processor (OndrelProcessor::Outputs::withStripsAndMidi);
    processor.prepareToPlay (44100.0, 512);
    processor.getEngine().publishPatterns();
    processor.getEngine().getClock().requestStart();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto play = [&] (const juce::MidiMessage& in = {})
    {
        midi.clear();
        if (in.getRawDataSize() > 0)
            midi.addEvent (in, 0);
        processor.processBlock (buffer, midi);
    };

    play();
    ASSERT_GT (midi.getNumEvents(), 0) << "the demo's first step plays bass and drums";

    processor.outputSettings.midiOut = false;
    play();
    std::vector<int> offs;
    for (const auto metadata : midi)
    {
        EXPECT_TRUE (metadata.getMessage().isNoteOff());
        EXPECT_EQ (metadata.samplePosition, 0);
        offs.push_back (metadata.getMessage().getNoteNumber());
    }
    EXPECT_NE (std::find (offs.begin(), offs.end(), 36), offs.end()) << "the kick of the first step ends";

    for (int block = 0; block < 50; ++block)
    {
        play (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100));
        ASSERT_EQ (midi.getNumEvents(), 0) << "block " << block;
    }

    OndrelProcessor standalone;
    standalone.prepareToPlay (44100.0, 512);
    standalone.getEngine().publishPatterns();
    standalone.getEngine().getClock().requestStart();
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 90), 0);
    standalone.processBlock (buffer, midi);
    EXPECT_EQ (midi.getNumEvents(), 0);
}

// Off is kept in the host's project, and only off: a project with MIDI out on stays as it always was, and a
// project from before the switch plays with it on.
TEST (SequencerMidiOut, TheSwitchIsKeptInTheHostsProject)
{
    OndrelProcessor first (OndrelProcessor::Outputs::withStripsAndMidi);
    juce::MemoryBlock on;
    first.getStateInformation (on);
    const auto document = juce::AudioProcessor::getXmlFromBinary (on.getData(), (int) on.getSize());
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildByName ("Outputs"), nullptr);

    first.outputSettings.midiOut = false;
    juce::MemoryBlock off;
    first.getStateInformation (off);

    OndrelProcessor second (OndrelProcessor::Outputs::withStripsAndMidi);
    second.setStateInformation (off.getData(), (int) off.getSize());
    EXPECT_FALSE (second.outputSettings.midiOut.load());
    second.setStateInformation (on.getData(), (int) on.getSize());
    EXPECT_TRUE (second.outputSettings.midiOut.load());
}
