#include "engine/MidiExport.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
// One channel event of a track: tick, note-on or not, channel, note, velocity (0 for a note-off).
using Event = std::tuple<int, bool, int, int, int>;

std::vector<Event> eventsOf (const juce::MidiFile& file, int track)
{
    std::vector<Event> events;
    for (const auto* holder : *file.getTrack (track))
    {
        const auto& m = holder->message;
        if (m.isNoteOnOrOff())
            events.emplace_back ((int) m.getTimeStamp(), m.isNoteOn(), m.getChannel(), m.getNoteNumber(),
                                 m.isNoteOn() ? (int) m.getVelocity() : 0);
    }
    return events;
}

// Bar 0 plays pattern 3: a bass line with an accent, a slide into another note, a slide into the same note, a
// transpose and a slide off the end; three drum hits at three levels.
PatternBank& bankUnderTest()
{
    static PatternBank bank;
    auto& synth = bank.synthPatterns[3];
    synth.transpose = 2;
    const struct
    {
        int step, note;
        bool accent, slide;
    } notes[] = { { 0, 36, true, false }, { 1, 40, false, true }, { 2, 43, false, false }, { 3, 43, false, true },
                  { 4, 43, false, false }, { 15, 50, false, true } };
    for (const auto& n : notes)
    {
        auto& step = synth.steps[(size_t) n.step];
        step.gate = true;
        step.note = n.note;
        step.accent = n.accent;
        step.slide = n.slide;
    }

    auto& drums = bank.drumPatterns[3];
    for (const auto& [row, step, level] : { std::tuple { 0, 0, 1.0f }, { 1, 2, 0.75f }, { 10, 6, 0.5f } })
    {
        drums.steps[(size_t) row][(size_t) step].active = true;
        drums.steps[(size_t) row][(size_t) step].level = level;
    }
    return bank;
}
} // namespace

// A step is 240 ticks and its gate ends half-way; the slid-from note outlasts the start of the next by 10 ticks.
TEST (MidiExport, BassLineKeepsNotesAccentsAndSlidesAndDrumsKeepTheirNotesAndLevels)
{
    const auto file = MidiExport::create (bankUnderTest(), { 3 }, 120.0, 0.5f);
    ASSERT_EQ (file.getNumTracks(), 3);
    EXPECT_EQ (file.getTimeFormat(), MidiExport::ticksPerQuarter);

    const std::vector<Event> bass {
        { 0, true, 1, 38, 127 },  { 120, false, 1, 38, 0 },  // accent
        { 240, true, 1, 42, 90 }, { 480, true, 1, 45, 90 },  // a slide: the next note starts first...
        { 490, false, 1, 42, 0 }, { 600, false, 1, 45, 0 },  // ...and the slid-from note ends after it
        { 720, true, 1, 45, 90 }, { 1080, false, 1, 45, 0 }, // a slide into the same note holds it on
        { 3600, true, 1, 52, 90 }, { 3840, false, 1, 52, 0 }, // a slide off the end stops at the end
    };
    EXPECT_EQ (eventsOf (file, 1), bass);
    static_assert (MidiExport::plainVelocity < 100, "a plain note must not count as an accent");

    const std::vector<Event> drums {
        { 0, true, 10, 36, 127 },   { 120, false, 10, 36, 0 },
        { 480, true, 10, 38, 95 },  { 600, false, 10, 38, 0 },
        { 1440, true, 10, 56, 64 }, { 1560, false, 10, 56, 0 },
    };
    EXPECT_EQ (eventsOf (file, 2), drums);
}

TEST (MidiExport, SwingTempoAndTheFileItself)
{
    // 62.5 % swing puts odd steps a sixteenth of a beat late, and their gates end half-way to the next step.
    const auto swung = MidiExport::create (bankUnderTest(), { 3, 3 }, 130.0, 0.625f);
    const auto bass = eventsOf (swung, 1);
    ASSERT_GE (bass.size(), 3u);
    EXPECT_EQ (std::get<0> (bass[2]), 300);
    EXPECT_EQ (std::get<0> (eventsOf (swung, 1).back()), 2 * 3840) << "two bars";

    juce::MidiMessageSequence tempos;
    swung.findAllTempoEvents (tempos);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    EXPECT_EQ (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 461538 / 1.0e6);

    ScratchFolder scratch;
    const auto target = scratch.file ("song.mid");
    juce::String error;
    ASSERT_TRUE (MidiExport::write (swung, target, error)) << error;
    EXPECT_EQ (scratch.fileNames(), juce::StringArray { "song.mid" }) << "no temporary file left";

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 14u);
    EXPECT_EQ (bytes[9], 1) << "a type 1 file";

    EXPECT_FALSE (MidiExport::write (swung, scratch.folder, error));
    EXPECT_TRUE (error.contains ("it is a folder"));
}

TEST (MidiExport, MarkersNameEachRunOfAPatternOnItsBarLine)
{
    PatternBank bank;
    PatternNames names;
    names.set (3, "Verse");

    // Bars 3 3 5 3: runs begin at bars 0, 2 and 3, which are 3840 ticks (four quarters) apart. Swing moves steps,
    // never bar lines.
    const auto file = MidiExport::create (bank, { 3, 3, 5, 3 }, 120.0, 0.66f, 0, &names);
    std::vector<std::pair<int, juce::String>> markers;
    for (const auto* holder : *file.getTrack (0))
        if (holder->message.isTextMetaEvent() && holder->message.getMetaEventType() == 6)
            markers.emplace_back ((int) holder->message.getTimeStamp(), holder->message.getTextFromTextMetaEvent());

    const std::vector<std::pair<int, juce::String>> expected { { 0, "A4 Verse" }, { 7680, "A6" }, { 11520, "A4 Verse" } };
    EXPECT_EQ (markers, expected);

    // Without names, no markers (the file as it always was).
    const auto plain = MidiExport::create (bank, { 3, 5 }, 120.0, 0.5f);
    for (const auto* holder : *plain.getTrack (0))
        EXPECT_FALSE (holder->message.isTextMetaEvent() && holder->message.getMetaEventType() == 6);
}
