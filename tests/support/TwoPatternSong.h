#pragma once

#include "engine/OndrelProcessor.h"

#include <gtest/gtest.h>

#include <initializer_list>

// A song of two patterns that touches everything an export must carry: accents, a slide into another note, a slide
// into the same note, a slide across the bar line, a rest after a slide, a transposed pattern shorter than a bar,
// swing, and drum hits on many instruments. Every drum hit is accented (level 1), which a MIDI velocity carries
// exactly, so the exported file can sound exactly like the sequencer.
namespace TwoPatternSong
{
struct Note
{
    int step, note;
    bool accent, slide;
};

inline void write (OndrelProcessor& processor)
{
    auto& bank = processor.getEngine().getPatternBank();

    for (int number : { 0, 1 })
    {
        auto& synth = bank.synthPatterns[(size_t) number];
        for (auto& step : synth.steps)
        {
            step.gate = false;
            step.accent = false;
            step.slide = false;
        }
        for (auto& row : bank.drumPatterns[(size_t) number].steps)
            for (auto& step : row)
                step.active = false;
    }

    const auto notes = [&] (int number, std::initializer_list<Note> list)
    {
        for (const auto& n : list)
        {
            auto& step = bank.synthPatterns[(size_t) number].steps[(size_t) n.step];
            step.gate = true;
            step.note = n.note;
            step.accent = n.accent;
            step.slide = n.slide;
        }
    };
    const auto hits = [&] (int number, int row, std::initializer_list<int> steps)
    {
        for (int s : steps)
        {
            auto& step = bank.drumPatterns[(size_t) number].steps[(size_t) row][(size_t) s];
            step.active = true;
            step.level = 1.0f;
            step.tuning = 0.0f;
            step.decay = 0.5f;
        }
    };

    notes (0, { { 0, 36, true, false }, { 1, 36, false, true }, { 2, 48, false, false }, { 4, 39, false, true },
                { 5, 39, true, true }, { 8, 43, false, false }, { 10, 41, true, true }, { 11, 46, false, true },
                { 12, 36, false, false }, { 15, 48, false, true } });
    notes (1, { { 0, 36, false, false }, { 3, 38, true, false }, { 6, 41, false, true }, { 7, 43, false, false },
                { 9, 36, true, false } });
    bank.synthPatterns[1].transpose = 5;
    bank.synthPatterns[1].length = 12;

    hits (0, 0, { 0, 4, 8, 12 });
    hits (0, 1, { 4, 12 });
    hits (0, 2, { 1, 3, 5, 7, 9, 11, 13, 15 });
    hits (1, 0, { 0, 6, 10 });
    hits (1, 4, { 4, 12 });
    hits (1, 3, { 14 });
    hits (1, 9, { 3 });
    hits (1, 10, { 7 });
    hits (1, 5, { 2, 11 });
    hits (1, 8, { 0 });
    bank.setChain ({ 0, 1 });

    for (const auto& [parameter, value] : { std::pair { &processor.parameterRefs.bpm, 120.0f }, { &processor.parameterRefs.swing, 62.5f } })
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    processor.getEngine().publishPatterns();
}

// The same song with rolls of 2, 3 and 4 hits (one up to the bar line, one on a swung step) and three rows of the
// second pattern playing their other voice (a tom row its conga, the rim the claves, the cowbell the maracas), one
// of them rolled. Every hit stays accented.
inline void writeWithRolls (OndrelProcessor& processor)
{
    write (processor);
    auto& bank = processor.getEngine().getPatternBank();
    const auto roll = [&] (int pattern, int row, int step, int hits)
    {
        auto& s = bank.drumPatterns[(size_t) pattern].steps[(size_t) row][(size_t) step];
        s.active = true;
        s.level = 1.0f;
        s.ratchet = hits;
    };
    roll (0, 1, 12, 3); // snare
    roll (0, 2, 15, 4); // closed hat, to the bar line
    roll (1, 0, 9, 2);  // kick, on a swung step
    roll (1, 5, 11, 3); // low tom row, playing its conga
    for (int row : { 5, 9, 10 })
        bank.drumPatterns[1].setPlaysOtherVoice (row, true);
    processor.getEngine().publishPatterns();
}

// The song as a preset file, the way the window's SAVE writes one.
inline void writePreset (const juce::File& file, bool withRolls = false)
{
    OndrelProcessor processor;
    if (withRolls)
        writeWithRolls (processor);
    else
        write (processor);
    auto xml = processor.createStateTree().createXml();
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("presetName", "Two patterns");
    ASSERT_TRUE (xml->writeTo (file));
}
} // namespace TwoPatternSong
