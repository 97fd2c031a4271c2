/*
 * Checks the bass line generator from outside: lines pinned for set seeds, every note inside its
 * scale and octave range, note, accent and slide counts that follow the settings, root or fifth on
 * the strong beats, and what mutate may change. Each test builds lines through generated, which
 * runs BassLineGenerator::generate on a fresh default pattern, and turns them into text with
 * describe so a failure prints the whole line. The scales are rebuilt here by pitch class, apart
 * from the generator's own allowedNotes, which only the density and mutate tests use to find
 * neighbouring notes.
 */
#include "sequencer/BassLineGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace
{
using Settings = BassLineGenerator::Settings;
using Scale = BassLineGenerator::Scale;

// A line as text, one word a step: the note number with 'a' for an accent and 's' for a slide, or "-" for a rest.
std::string describe (const SynthPattern& pattern)
{
    std::string text;
    for (const auto& step : pattern.steps)
    {
        // Spaces only go between words, so the text has no leading or trailing space and can be
        // compared with the pinned strings exactly.
        if (! text.empty())
            text += ' ';
        // A gated note 36 with accent and slide becomes "36as"; a rest prints "-" whatever note it
        // still holds.
        text += step.gate ? std::to_string ((int) step.note) + (step.accent ? "a" : "") + (step.slide ? "s" : "") : "-";
    }
    return text;
}

// Every call starts from a default-constructed pattern, so nothing left from an earlier line can
// reach the result.
SynthPattern generated (const Settings& settings, uint32_t seed)
{
    SynthPattern pattern;
    BassLineGenerator::generate (pattern, settings, seed);
    return pattern;
}

// The scales written out again here, so a slip in the generator's own table shows.
std::set<int> pitchClassesOf (Scale scale, int root)
{
    std::set<int> intervals;
    // No default branch: each of the five Scale values has its own case, so a new scale must be
    // added here too.
    switch (scale)
    {
        case Scale::minor: intervals = { 0, 2, 3, 5, 7, 8, 10 }; break;
        case Scale::phrygian: intervals = { 0, 1, 3, 5, 7, 8, 10 }; break;
        case Scale::dorian: intervals = { 0, 2, 3, 5, 7, 9, 10 }; break;
        case Scale::minorPentatonic: intervals = { 0, 3, 5, 7, 10 }; break;
        case Scale::chromatic: for (int i = 0; i < 12; ++i) intervals.insert (i); break;
    }
    std::set<int> classes;
    // Classes wrap at 12: minor on root 11 gives 11, 13 % 12 = 1, 14 % 12 = 2 and so on.
    for (const auto i : intervals)
        classes.insert ((root + i) % 12);
    return classes;
}

int countGates (const SynthPattern& p)
{
    return (int) std::count_if (p.steps.begin(), p.steps.end(), [] (const SynthStep& s) { return (bool) s.gate; });
}

// The loops below run over these five, the same five the switch in pitchClassesOf handles.
constexpr Scale allScales[] = { Scale::minor, Scale::phrygian, Scale::dorian, Scale::minorPentatonic, Scale::chromatic };
} // namespace

// Pinned lines: integer dice and no standard distributions, so another compiler or library must give these exactly.
TEST (BassLineGenerator, SameSeedAndSettingsGiveTheSameLineEverywhere)
{
    // The Settings fields run scale, root, octave, octaves, density, accents, slides, as the
    // braced cases show; {} takes the generator's defaults.
    const struct
    {
        Settings settings;
        uint32_t seed;
        const char* line;
    } cases[] = {
        { {}, 1, "36as 38 41 39 - - 36a - - - 48 36 - 36 39as 41" },
        { {}, 2, "36a - 38a 39 - 41s 39 - - 36s 38 36 - - 39a 38" },
        { { Scale::phrygian, 9, 1, 2, 75, 40, 30 }, 12345, "33a - 33a 34a - - 45s 46 - 34 40 36s 38as 40 40as 41" },
        { { Scale::minorPentatonic, 5, 2, 1, 40, 0, 50 }, 4000000000u, "41 - - 44 - - 48 - - - - 48 - - 48s 51" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (describe (generated (c.settings, c.seed)), c.line) << "seed " << c.seed;
        // Two fresh runs must agree even when the pinned text does not, which tells a changed line
        // from a line that is not repeatable.
        EXPECT_EQ (describe (generated (c.settings, c.seed)), describe (generated (c.settings, c.seed)));
    }

    std::set<std::string> lines;
    for (uint32_t seed = 0; seed < 50; ++seed)
        lines.insert (describe (generated ({}, seed)));
    // Fifty seeds may share a few lines, but at least 45 must differ.
    EXPECT_GE (lines.size(), 45u) << "seeds must make different lines";
}

TEST (BassLineGenerator, EveryNoteLiesInTheScaleAndRange)
{
    for (const auto scale : allScales)
        for (const auto root : { 0, 4, 11 })
            for (const auto octave : { 1, 2, 4 })
                for (const auto octaves : { 1, 3 })
                {
                    const Settings settings { scale, root, octave, octaves, 100, 30, 50 };
                    const auto classes = pitchClassesOf (scale, root);
                    // The range counts octaves so that octave -1 starts at 0: octave 2 on root 4
                    // gives low 12 * 3 + 4 = 40, and three octaves give high 76, inclusive.
                    const auto low = 12 * (octave + 1) + root, high = low + 12 * octaves;

                    for (uint32_t seed = 0; seed < 60; ++seed)
                    {
                        const auto line = generated (settings, seed);
                        // Every step is checked, rests too, so the note a rest keeps must also lie
                        // in the scale and range.
                        for (const auto& step : line.steps)
                        {
                            const int note = step.note;
                            EXPECT_TRUE (classes.count (note % 12) == 1 && note >= low && note <= high)
                                << BassLineGenerator::scaleName (scale) << " on " << BassLineGenerator::rootName (root)
                                << " from octave " << octave << " over " << octaves << ", seed " << seed << ": note "
                                << note << " in " << describe (line);
                        }
                    }
                }
}

// Notes, accents and slides come in the numbers the settings ask for, whatever the seed; the first step is the one
// and plays the root, and each slide leads to the neighbouring note of the scale on the next step.
TEST (BassLineGenerator, DensityAccentsAndSlidesStayWithinTheirSettings)
{
    const struct
    {
        int density, accents, slides;
        // The gate count each density must give exactly: 60 % of 16 steps is 9.6, which rounds to
        // 10, and density 0 still plays one note, the first step.
        int notes;
    } cases[] = {
        { 0, 0, 0, 1 }, { 25, 50, 50, 4 }, { 50, 30, 20, 8 }, { 60, 30, 20, 10 }, { 75, 100, 100, 12 }, { 100, 25, 25, 16 },
    };

    for (const auto& c : cases)
    {
        const Settings settings { Scale::dorian, 2, 2, 2, c.density, c.accents, c.slides };
        // allowedNotes lists the scale's notes in range, with the root first; a slide's neighbour
        // is found by its position in this list.
        const auto allowed = BassLineGenerator::allowedNotes (settings);
        int totalSlides = 0;

        for (uint32_t seed = 0; seed < 300; ++seed)
        {
            const auto line = generated (settings, seed);
            const auto& s = line.steps;
            const auto where = "density " + std::to_string (c.density) + ", seed " + std::to_string (seed) + ": " + describe (line);

            // An ASSERT here ends the whole test at the first wrong count, because the later
            // checks depend on it.
            ASSERT_EQ (countGates (line), c.notes) << where;
            EXPECT_TRUE (s[0].gate && s[0].note == allowed.front()) << where;

            int accents = 0, slides = 0;
            for (int i = 0; i < 16; ++i)
            {
                accents += s[(size_t) i].accent ? 1 : 0;
                // An accent or a slide is only allowed on a step that plays.
                EXPECT_FALSE ((s[(size_t) i].accent || s[(size_t) i].slide) && ! s[(size_t) i].gate) << where;
                if (! s[(size_t) i].slide)
                    continue;
                ++slides;
                // A slide on the last step has no next step to glide to.
                ASSERT_LT (i, 15) << where;
                EXPECT_TRUE (s[(size_t) i + 1].gate) << where;
                const auto a = std::find (allowed.begin(), allowed.end(), s[(size_t) i].note.load());
                const auto b = std::find (allowed.begin(), allowed.end(), s[(size_t) i + 1].note.load());
                // If either note is missing from the list, find returns end and the distance is
                // not one, so that case fails too.
                EXPECT_EQ (std::abs (a - b), 1) << "a slide must glide to a neighbouring note, step " << i << " of " << where;
            }
            // Accents are an exact rounded share of the notes: 30 % of 10 notes is (300 + 50) /
            // 100 = 3, and of 8 notes (240 + 50) / 100 = 2.
            EXPECT_EQ (accents, (c.accents * c.notes + 50) / 100) << where;
            // Slides may fall short of their share, since a slide also needs a playing next step,
            // but they never exceed it: 20 % of 10 notes allows 2.
            EXPECT_LE (slides, (c.slides * c.notes + 50) / 100) << where;
            totalSlides += slides;
        }

        if (c.slides > 0 && c.notes >= 8)
        {
            // Over 300 seeds this asks for more than one slide in every two lines, only where
            // there are at least eight notes to slide between.
            EXPECT_GT (totalSlides, 150) << "density " << c.density << ": slides asked for but rarely made";
        }
    }
}

// Over many lines: the beats that play mostly carry the root or the fifth, and the kick's beats rest more often than
// the off-beats between them.
TEST (BassLineGenerator, StrongStepsHoldRootOrFifthAndTheKickBeatsRestMost)
{
    const Settings settings { Scale::phrygian, 7, 1, 2, 60, 30, 20 };
    int beatNotes = 0, rootOrFifth = 0, beatGates = 0, offBeatGates = 0;

    for (uint32_t seed = 0; seed < 1000; ++seed)
    {
        const auto line = generated (settings, seed);
        // Step 0 is left out, because the density test already requires it to play the root.
        for (const int step : { 4, 8, 12 })
        {
            const auto& s = line.steps[(size_t) step];
            const auto previous = line.steps[(size_t) step - 1];
            beatGates += s.gate ? 1 : 0;
            // A note a slide leads into follows the slide, not the beat.
            if (s.gate && ! (previous.gate && previous.slide))
            {
                ++beatNotes;
                // Pitch class against root 7: note 43 gives (43 - 7 + 12) % 12 = 0, the root, and
                // 7 means the fifth.
                const auto pitchClass = (s.note - 7 + 12) % 12;
                rootOrFifth += pitchClass == 0 || pitchClass == 7 ? 1 : 0;
            }
        }
        for (const int step : { 2, 6, 10, 14 })
            offBeatGates += line.steps[(size_t) step].gate ? 1 : 0;
    }

    ASSERT_GT (beatNotes, 100);
    EXPECT_EQ (rootOrFifth, beatNotes);
    // Both counts are brought to one step: beat gates over three steps and off-beat gates over
    // four, halved, so each kick beat must play less than half as often as each off-beat.
    EXPECT_LT (beatGates / 3, offBeatGates / 4 / 2) << "kick beats should rest at least twice as often as off-beats";
}

TEST (BassLineGenerator, MutateChangesAFewStepsAndKeepsTheLinesCharacter)
{
    const Settings settings { Scale::minor, 0, 2, 1, 60, 30, 30 };
    const auto allowed = BassLineGenerator::allowedNotes (settings);
    const auto inScale = [&] (int note) { return std::find (allowed.begin(), allowed.end(), note) != allowed.end(); };

    for (uint32_t seed = 0; seed < 300; ++seed)
    {
        auto line = generated (settings, seed);
        // With the length cut to 12, steps 12 to 15 lie outside the pattern and mutate must leave
        // them as they were.
        line.length = 12;
        const auto before = line;

        const auto changed = BassLineGenerator::mutate (line, settings, seed + 7);
        const auto where = "seed " + std::to_string (seed) + ": " + describe (before) + " became " + describe (line);

        EXPECT_GE (changed, 1) << where;
        EXPECT_LE (changed, 8) << where;
        EXPECT_EQ (countGates (line), countGates (before)) << where;
        // Along with the checks before it, mutate may move notes and change at most eight steps,
        // but it keeps the count of playing steps and the first step's note.
        EXPECT_EQ (line.steps[0].note, before.steps[0].note) << where;
        for (int i = 12; i < 16; ++i)
            EXPECT_TRUE (line.steps[(size_t) i].gate == before.steps[(size_t) i].gate
                         && line.steps[(size_t) i].note == before.steps[(size_t) i].note)
                << "step " << i << " is past the length; " << where;
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_TRUE (inScale (line.steps[(size_t) i].note)) << where;
            const auto& step = line.steps[(size_t) i];
            // A slide, kept or made, must sit on a playing step with a playing step after it
            // inside the sixteen.
            EXPECT_TRUE (! step.slide || (step.gate && i < 15 && line.steps[(size_t) i + 1].gate)) << where;
        }

        auto again = before;
        // Mutating a second copy of the same line with the same seed must give the same result.
        BassLineGenerator::mutate (again, settings, seed + 7);
        EXPECT_EQ (describe (again), describe (line)) << "the same seed must vary the same way";
    }

    // A default pattern has no playing steps, so mutate reports nothing changed and adds no notes.
    SynthPattern empty;
    EXPECT_EQ (BassLineGenerator::mutate (empty, settings, 1), 0);
    EXPECT_EQ (countGates (empty), 0);
}
