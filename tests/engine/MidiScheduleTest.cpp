/*
 * Builds type-1 MIDI files in memory, hands them to MidiSchedule with a sample rate, and pulls
 * events out block by block as a renderer would, checking the absolute sample each event lands on.
 * makeFile puts the tempo map on track 0 and the events on track 1. deliver fills one cleared
 * MidiBuffer per block through addEventsForBlock and turns each block-relative position back into
 * an absolute sample. The tests cover block boundaries, tempo changes, which kinds of event pass,
 * releasing notes still held when playing stops, and loading from disk.
 */
#include "engine/MidiSchedule.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Every tick timestamp in these tests counts against this resolution, so one quarter note, one
// beat, is 960 ticks.
constexpr int ticksPerQuarter = 960;

// A type-1 file: track 0 holds the tempo map, track 1 the given events (timestamps in ticks).
juce::MidiFile makeFile (const std::vector<std::pair<int, double>>& tempoChanges,
                         const std::vector<juce::MidiMessage>& events)
{
    juce::MidiMessageSequence tempoTrack, eventTrack;
    for (const auto& [tick, bpm] : tempoChanges)
    {
        // A tempo meta event holds microseconds per quarter note: 120 BPM gives 60,000,000 / 120 =
        // 500,000.
        auto tempo = juce::MidiMessage::tempoMetaEvent ((int) std::lround (60'000'000.0 / bpm));
        tempo.setTimeStamp (tick);
        tempoTrack.addEvent (tempo);
    }
    for (const auto& e : events)
        eventTrack.addEvent (e);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (tempoTrack);
    file.addTrack (eventTrack);
    return file;
}

// Takes the message by value, so the caller's copy keeps its own timestamp; the tick value is set
// on the returned copy.
juce::MidiMessage at (juce::MidiMessage m, double tick)
{
    m.setTimeStamp (tick);
    return m;
}

struct Delivered
{
    juce::int64 sample;
    juce::MidiMessage message;
};

// Walks the schedule in blocks the way the renderer does and records where every event landed.
std::vector<Delivered> deliver (MidiSchedule& schedule, int blockSize, juce::int64 totalSamples)
{
    std::vector<Delivered> delivered;
    juce::MidiBuffer block;
    // The last block may be short: 44100 samples in 512-sample blocks are 86 full blocks (44032
    // samples) and then one of 68.
    for (juce::int64 start = 0; start < totalSamples; start += blockSize)
    {
        const auto n = (int) std::min<juce::int64> (blockSize, totalSamples - start);
        block.clear();
        schedule.addEventsForBlock (start, n, block);
        for (const auto meta : block)
        {
            // Positions are relative to the block, so anything outside 0 to n-1 would mean the
            // schedule placed an event in the wrong block.
            EXPECT_GE (meta.samplePosition, 0);
            EXPECT_LT (meta.samplePosition, n);
            delivered.push_back ({ start + meta.samplePosition, meta.getMessage() });
        }
    }
    return delivered;
}
} // namespace

// One beat at 120 BPM is half a second: 22050 samples at 44.1 kHz, whatever the block boundaries.
TEST (MidiSchedule, NoteOnBeatOneAt120BpmLandsOnSample22050AcrossBlockBoundaries)
{
    const auto file = makeFile ({ { 0, 120.0 } }, { at (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0),
                                                    at (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 127), ticksPerQuarter) });

    // Some sizes divide 22050 exactly (1, 441, 22050) and others put sample 22050 inside a block
    // (22051, 512, 8192), so the landing sample must not depend on where a block starts.
    for (const int blockSize : { 1, 64, 441, 512, 22050, 22051, 8192 })
    {
        MidiSchedule schedule (file, 44100.0);
        const auto delivered = deliver (schedule, blockSize, 44100);

        ASSERT_EQ (delivered.size(), 2u) << "block size " << blockSize;
        EXPECT_EQ (delivered[0].sample, 0) << "block size " << blockSize;
        EXPECT_EQ (delivered[1].sample, 22050) << "block size " << blockSize;
        EXPECT_EQ (delivered[1].message.getChannel(), 10);
        EXPECT_EQ (delivered[1].message.getNoteNumber(), 36);
    }

    // With 512-sample blocks the hit sits 34 samples into the block that starts at 43 * 512 = 22016.
    MidiSchedule schedule (file, 44100.0);
    juce::MidiBuffer block;
    // The block before is asked for first, and its events are cleared, so the assertion below sees
    // only the block that starts at 22016.
    schedule.addEventsForBlock (22016 - 512, 512, block);
    block.clear();
    schedule.addEventsForBlock (22016, 512, block);
    ASSERT_EQ (block.getNumEvents(), 1);
    // 22050 - 22016 = 34.
    EXPECT_EQ ((*block.begin()).samplePosition, 34);
}

TEST (MidiSchedule, FollowsTheFilesTempoMap)
{
    // 120 BPM for the first beat (0.5 s), then 60 BPM (1 s per beat): beat 2 is at 1.5 s.
    const auto file = makeFile ({ { 0, 120.0 }, { ticksPerQuarter, 60.0 } },
                                { at (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 2 * ticksPerQuarter) });

    // The note sits at tick 1920: the first beat takes 0.5 s at 120 BPM, the second 1 s at 60 BPM,
    // 1.5 s in all, which is 66150 samples at 44.1 kHz and 72000 at 48 kHz.
    for (const auto& [sampleRate, expected] : { std::pair { 44100.0, juce::int64 { 66150 } }, { 48000.0, 72000 } })
    {
        MidiSchedule schedule (file, sampleRate);
        const auto delivered = deliver (schedule, 512, 100000);
        ASSERT_EQ (delivered.size(), 1u);
        EXPECT_EQ (delivered[0].sample, expected) << "at " << sampleRate << " Hz";
        // The reported length is one sample past the last event, 66151 at 44.1 kHz.
        EXPECT_EQ (schedule.getLengthInSamples(), expected + 1);
    }
}

TEST (MidiSchedule, PassesChannelEventsUnchangedAndLeavesOutMetaAndSystemEvents)
{
    const juce::uint8 sysexData[] = { 0x7d, 0x01 };
    const auto file = makeFile (
        { { 0, 120.0 } },
        { at (juce::MidiMessage::textMetaEvent (1, "verse"), 0), at (juce::MidiMessage::createSysExMessage (sysexData, 2), 0),
          at (juce::MidiMessage::controllerEvent (3, 74, 20), 0), at (juce::MidiMessage::noteOn (10, 42, (juce::uint8) 64), 0),
          at (juce::MidiMessage::pitchWheel (2, 9000), 0) });

    MidiSchedule schedule (file, 44100.0);
    const auto delivered = deliver (schedule, 512, 1024);

    // Of the five events, the text meta event and the sysex are dropped; the other three come out
    // with their channels and values as written.
    ASSERT_EQ (delivered.size(), 3u);
    EXPECT_TRUE (delivered[0].message.isControllerOfType (74));
    EXPECT_EQ (delivered[0].message.getChannel(), 3);
    EXPECT_TRUE (delivered[1].message.isNoteOn());
    EXPECT_EQ (delivered[1].message.getChannel(), 10);
    EXPECT_TRUE (delivered[2].message.isPitchWheel());
    EXPECT_EQ (delivered[2].message.getPitchWheelValue(), 9000);
}

// When the played part ends mid-note, the note must not hang through the tail.
TEST (MidiSchedule, ReleasesExactlyTheNotesStillHeldWhenPlayingStops)
{
    const auto file = makeFile ({ { 0, 120.0 } },
                                { at (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0),
                                  at (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 100),
                                  at (juce::MidiMessage::noteOff (1, 60), 200),
                                  at (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100), 300),
                                  at (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 0), 400), // a note-off in disguise
                                  at (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 350),
                                  at (juce::MidiMessage::noteOn (1, 76, (juce::uint8) 100), 2000) });

    MidiSchedule schedule (file, 44100.0);
    // Once the file's events are sorted by tick, channel 1's note 72 starts at 350 and ends at 400
    // through the velocity-0 note-on, and note 60 ends at 200. Only note 64 on channel 1 and note
    // 67 on channel 2 are still sounding at tick 959, and note 76 at tick 2000 never started.
    deliver (schedule, 512, 22050); // one beat: ticks 0 ... 959 are played, tick 2000 is not

    juce::MidiBuffer releases;
    // The second argument is the sample position given to every release, checked as 7 below.
    schedule.releaseHeldNotes (releases, 7);

    std::vector<std::pair<int, int>> released;
    for (const auto meta : releases)
    {
        EXPECT_TRUE (meta.getMessage().isNoteOff());
        EXPECT_EQ (meta.samplePosition, 7);
        released.emplace_back (meta.getMessage().getChannel(), meta.getMessage().getNoteNumber());
    }
    EXPECT_EQ (released, (std::vector<std::pair<int, int>> { { 1, 64 }, { 2, 67 } }));

    releases.clear();
    // A second call releases nothing, because the first call clears the record of held notes.
    schedule.releaseHeldNotes (releases, 0);
    EXPECT_EQ (releases.getNumEvents(), 0) << "released notes are forgotten";
}

TEST (MidiSchedule, LoadsAStandardMidiFileAndRefusesAnythingElse)
{
    ScratchFolder scratch;

    const auto song = scratch.file ("song.mid");
    {
        const auto file = makeFile ({ { 0, 120.0 } }, { at (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), ticksPerQuarter / 2) });
        // The stream lives only inside this scope, so the file is closed before load reads it.
        juce::FileOutputStream stream (song);
        ASSERT_TRUE (file.writeTo (stream));
    }

    auto loaded = MidiSchedule::load (song, 44100.0);
    ASSERT_TRUE (loaded.has_value());
    const auto delivered = deliver (*loaded, 512, 44100);
    ASSERT_EQ (delivered.size(), 1u);
    // ticksPerQuarter / 2 is 480 ticks, 0.25 s at 120 BPM, which is 11025 samples at 44.1 kHz.
    EXPECT_EQ (delivered[0].sample, 11025); // an eighth note at 120 BPM

    const auto text = scratch.file ("notes.mid");
    ASSERT_TRUE (text.replaceWithText ("not a MIDI file"));
    // A file that is not a MIDI file and a path with no file both give an empty optional, not an
    // exception.
    EXPECT_FALSE (MidiSchedule::load (text, 44100.0).has_value());
    EXPECT_FALSE (MidiSchedule::load (scratch.file ("missing.mid"), 44100.0).has_value());
}
