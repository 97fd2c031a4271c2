/*
 * Checks the drum side of the sequencer: the PatternRandom dice and beats pinned for set seeds,
 * each style's fixed hits and chance rates at several densities, mutate's limits, the Euclidean
 * spacings, euclid on one row, and a whole groove chosen from a seed alone. Beats are compared as
 * text built by describe, one group of sixteen cells per row, so a failure shows every row.
 * DrumGenerator::styleRow supplies the style table that the density test reads cell by cell to
 * know what may play where.
 */
#include "sequencer/DrumGenerator.h"
#include "sequencer/EuclideanRhythm.h"
#include "sequencer/GrooveGenerator.h"
#include "sequencer/PatternRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace
{
using Style = DrumGenerator::Style;
// The style loops in the tests below run over these four.
constexpr Style allStyles[] = { Style::fourOnTheFloor, Style::breakbeat, Style::electro, Style::sparse };

// A row as text: 'X' an accented hit, 'x' a plain one, '.' a free step.
std::string describeRow (const DrumPattern& pattern, int row)
{
    std::string text;
    for (const auto& cell : pattern.steps[(size_t) row])
        text += ! cell.active ? '.' : cell.level > DrumStep::accentThreshold ? 'X' : 'x';
    return text;
}

std::string describe (const DrumPattern& pattern)
{
    std::string text;
    // Rows are joined by single spaces, which is why each pinned beat below reads as eleven groups
    // of sixteen.
    for (int row = 0; row < DrumPattern::numRows; ++row)
    {
        if (row > 0)
            text += ' ';
        text += describeRow (pattern, row);
    }
    return text;
}

DrumPattern generated (DrumGenerator::Settings settings, uint32_t seed)
{
    // A fresh default pattern each call, so generate works on cells holding default values.
    DrumPattern pattern;
    DrumGenerator::generate (pattern, settings, seed);
    return pattern;
}

std::string describe (const std::array<bool, EuclideanRhythm::maxSteps>& rhythm, int steps)
{
    std::string text;
    // Only the first steps entries are printed; the array always holds maxSteps entries.
    for (int i = 0; i < steps; ++i)
        text += rhythm[(size_t) i] ? 'x' : '.';
    return text;
}
} // namespace

// The dice themselves, and beats made with them: plain integer arithmetic gives these on every machine.
TEST (DrumGenerator, SameSeedAndStyleGiveTheSameBeatEverywhere)
{
    PatternRandom random (1);
    // The generator's first four draws from seed 1, pinned so that any change to the dice shows on
    // its own, apart from the beats.
    const uint32_t firstDraws[] = { 1412771199u, 1791099446u, 124312908u, 1968572995u };
    for (const auto expected : firstDraws)
        EXPECT_EQ (random.next(), expected);

    const struct
    {
        Style style;
        int density;
        uint32_t seed;
        const char* beat;
    } cases[] = {
        { Style::fourOnTheFloor, 50, 1,
          "X...X...X...X... ................ x...x...x..xx... ..x...x...x...x. ....x.......x... ................ "
          "................ ................ ................ ................ ................" },
        { Style::breakbeat, 50, 2,
          "X.........x..... ....X.......X... x.x.x.xxx.x.x.x. ..............x. ................ ..............x. "
          "................ ................ ................ ................ ................" },
        { Style::electro, 80, 3,
          "X.....x...x..... ....x.......x... xxxxxxx.xxxxxxxx ................ ....X.......X... ................ "
          "................ ................ ................ ................ ................" },
        { Style::sparse, 50, 4000000000u,
          "X.........x..... ................ ..........x..... ................ ............x... ................ "
          "................ ................ ................ ................ ................" },
    };

    for (const auto& c : cases)
    {
        // The density in each case affects the optional hits as well as the seed, so both are part
        // of what is pinned.
        EXPECT_EQ (describe (generated ({ c.style, c.density }, c.seed)), c.beat) << DrumGenerator::styleName (c.style);
        // Two fresh runs must agree even when the pinned beat does not.
        EXPECT_EQ (describe (generated ({ c.style, c.density }, c.seed)), describe (generated ({ c.style, c.density }, c.seed)));
    }
}

// Hits only where the style has them; the style's own hits always; the chances at their rate over many seeds; and a
// fresh step's tuning and decay on every cell.
TEST (DrumGenerator, EveryStyleKeepsItsHitsAndItsDensity)
{
    for (const auto style : allStyles)
        for (const auto density : { 0, 50, 100 })
        {
            double expected = 0.0;
            int seen = 0;
            constexpr int seeds = 400;

            for (uint32_t seed = 0; seed < seeds; ++seed)
            {
                const auto beat = generated ({ style, density }, seed);
                for (int row = 0; row < DrumPattern::numRows; ++row)
                {
                    // One character per step: 'X' or 'x' a hit the style always has, '.' a step
                    // that must stay free, and a digit a chance that depends on the density.
                    const std::string allowed = DrumGenerator::styleRow (style, row);
                    for (int step = 0; step < 16; ++step)
                    {
                        const auto& cell = beat.steps[(size_t) row][(size_t) step];
                        const auto c = allowed[(size_t) step];
                        const auto where = std::string (DrumGenerator::styleName (style)) + " density "
                                           + std::to_string (density) + " seed " + std::to_string (seed) + " row "
                                           + std::to_string (row) + " step " + std::to_string (step);

                        // Every cell, played or not, must hold a fresh step's tuning and decay.
                        EXPECT_TRUE (cell.tuning == 0.0f && cell.decay == 0.5f) << where;
                        if (c == 'X' || c == 'x')
                            EXPECT_TRUE (cell.active && cell.level == (c == 'X' ? 1.0f : 0.75f)) << where;
                        else if (c == '.')
                            EXPECT_FALSE (cell.active) << where;
                        else
                        {
                            // Chance hits are always plain, at level 0.75.
                            EXPECT_TRUE (! cell.active || cell.level == 0.75f) << where;
                            EXPECT_TRUE (density > 0 || ! cell.active) << "density 0 plays only the style's own hits; " << where;
                            seen += cell.active ? 1 : 0;
                            // A digit d is a chance of d * 10 percent at density 50, scaled by
                            // density and capped at 100: '3' gives 30 % at 50 and 60 % at 100, '7'
                            // at 100 gives 140, which is capped to 100, and density 0 gives 0.
                            expected += std::min (100, (c - '0') * 10 * density / 50) / 100.0;
                        }
                    }
                }
            }

            // Chances of 10 to 90 percent over thousands of cells: the count is within a few percent of its mean.
            EXPECT_NEAR (seen, expected, 0.06 * expected + 5) << DrumGenerator::styleName (style) << " density " << density;
        }
}

TEST (DrumGenerator, MutateVariesAFewCellsOfRowsThatPlay)
{
    for (const auto style : allStyles)
        for (uint32_t seed = 0; seed < 100; ++seed)
        {
            auto beat = generated ({ style, 50 }, seed);
            beat.length = 12;
            const auto before = beat;

            // mutate takes no style or density, only the pattern and a seed.
            const auto changed = DrumGenerator::mutate (beat, seed * 31 + 5);
            const auto where = std::string (DrumGenerator::styleName (style)) + " seed " + std::to_string (seed) + ": "
                               + describe (before) + " became " + describe (beat);

            EXPECT_GE (changed, 1) << where;
            EXPECT_LE (changed, 6) << where;
            // These cells must keep any hit they had, at the same level; a cell that was free may
            // still gain a hit.
            for (const auto& [row, step] : { std::pair (0, 0), { 0, 4 }, { 0, 8 }, { 1, 4 }, { 1, 12 }, { 4, 4 }, { 4, 12 } })
            {
                const auto& was = before.steps[(size_t) row][(size_t) step];
                const auto& is = beat.steps[(size_t) row][(size_t) step];
                EXPECT_TRUE (! was.active || (is.active && is.level == was.level))
                    << "the backbone stays: row " << row << " step " << step << "; " << where;
            }
            for (int row = 0; row < DrumPattern::numRows; ++row)
            {
                const auto was = describeRow (before, row), is = describeRow (beat, row);
                // Steps 12 to 15 lie past the length of 12 and must come out unchanged in every
                // row.
                EXPECT_EQ (is.substr (12), was.substr (12)) << "past the length; " << where;
                // Within the length, a row with no hits must still have none, and a row with hits
                // must keep at least one.
                EXPECT_EQ (was.substr (0, 12) == "............", is.substr (0, 12) == "............")
                    << "a silent row stays silent and a playing one keeps playing; " << where;
            }

            auto again = before;
            // The same seed on a second copy must make the same changes.
            DrumGenerator::mutate (again, seed * 31 + 5);
            EXPECT_EQ (describe (again), describe (beat));
        }

    DrumPattern empty;
    // A default pattern has no rows that play, so nothing is changed.
    EXPECT_EQ (DrumGenerator::mutate (empty, 1), 0);
}

TEST (EuclideanRhythm, MatchesTheKnownEvenSpacings)
{
    const struct
    {
        int hits, steps, rotation;
        const char* rhythm;
    } cases[] = {
        { 3, 8, 0, "x..x..x." },
        { 5, 8, 0, "x.xx.xx." },
        { 4, 16, 0, "x...x...x...x..." },
        { 2, 5, 0, "x.x.." },
        { 5, 12, 0, "x..x.x..x.x." },
        { 7, 16, 0, "x..x.x.x..x.x.x." },
        { 9, 16, 0, "x.xx.x.x.xx.x.x." },
        { 3, 4, 0, "x.xx" },
        { 3, 8, 1, ".x..x..x" },     // every hit one step later
        { 3, 8, -1, "..x..x.x" },    // and one earlier, round the end
        { 5, 8, 10, "x.x.xx.x" },    // rotations wrap: 10 of 8 is 2
        { 4, 16, 2, "..x...x...x...x." },
        { 0, 8, 3, "........" },
        { 8, 8, 0, "xxxxxxxx" },
        { 12, 8, 0, "xxxxxxxx" },    // more hits than steps: every step
        { 1, 1, 0, "x" },
        { 1, 0, 0, "x" },            // no steps: one
        { 3, 20, 0, "x....x....x....." }, // no more than sixteen steps
    };

    for (const auto& c : cases)
    {
        // The expected text's length is used rather than c.steps, because the step count is
        // clamped: 0 steps prints one step and 20 prints sixteen.
        const auto n = std::string (c.rhythm).size();
        EXPECT_EQ (describe (EuclideanRhythm::make (c.hits, c.steps, c.rotation), (int) n), c.rhythm)
            << "E(" << c.hits << ", " << c.steps << ") rotated " << c.rotation;
        const auto whole = EuclideanRhythm::make (c.hits, c.steps, c.rotation);
        // The entries after the rhythm's own steps, up to maxSteps, must all stay off.
        for (auto i = n; i < whole.size(); ++i)
            EXPECT_FALSE (whole[i]) << "no hit past the steps";
    }
}

TEST (DrumGenerator, EuclidFillsTheRowWithinThePatternsLength)
{
    DrumPattern beat;
    beat.length = 12;
    auto& row = beat.steps[2];
    // Rhythm E(5,12) is "x..x.x..x.x.", so step 0 keeps its hit and its level of 1.0, step 1 is
    // switched off, step 14 lies past the length and stays on, and steps 3, 5, 8 and 10 gain plain
    // hits.
    row[0].active = true;
    row[0].level = 1.0f; // stays a hit: keeps its accent
    row[1].active = true; // no hit in E(5,12): switched off
    row[14].active = true; // past the length: left alone

    DrumGenerator::euclid (beat, 2, 5, 0);
    EXPECT_EQ (describeRow (beat, 2), "X..x.x..x.x...x.");
    EXPECT_EQ (describeRow (beat, 1), "................") << "other rows are left alone";

    // Rotation 1 moves every hit one step later, so step 0 loses its hit; step 14 still keeps its
    // own.
    DrumGenerator::euclid (beat, 2, 5, 1);
    EXPECT_EQ (describeRow (beat, 2), ".x..x.x..x.x..x.");

    // Rows outside the pattern, 11 and -1, leave every row as it was.
    DrumGenerator::euclid (beat, 11, 5, 0); // no such row
    DrumGenerator::euclid (beat, -1, 5, 0);
    EXPECT_EQ (describeRow (beat, 2), ".x..x.x..x.x..x.");
}

TEST (GrooveGenerator, ASeedAloneGivesTheSameGrooveAndSeedsDiffer)
{
    const auto groove = [] (uint32_t seed)
    {
        SynthPattern line;
        DrumPattern beat;
        GrooveGenerator::generate (line, beat, seed);
        std::string text;
        // The line prints every step's note, gate or not, so a change to a rest's note also makes
        // grooves differ.
        for (const auto& s : line.steps)
            text += std::to_string ((int) s.note) + (s.gate ? "g" : "") + (s.accent ? "a" : "") + (s.slide ? "s" : "") + " ";
        return text + describe (beat);
    };

    EXPECT_EQ (groove (77), groove (77));
    EXPECT_NE (groove (77), groove (78));

    // What the seed chose: C# minor over one octave up from C#2, 80 % notes, 30 % accents and slides, electro at 40 %.
    const auto c = GrooveGenerator::choose (77);
    // The chosen settings are joined in the order of the bass and drum Settings fields, so that
    // one string pins them all.
    const auto chosen = std::string (BassLineGenerator::scaleName (c.bass.scale)) + " " + BassLineGenerator::rootName (c.bass.root)
                        + " " + std::to_string (c.bass.octave) + " " + std::to_string (c.bass.octaves) + " "
                        + std::to_string (c.bass.density) + " " + std::to_string (c.bass.accents) + " "
                        + std::to_string (c.bass.slides) + " " + DrumGenerator::styleName (c.drums.style) + " "
                        + std::to_string (c.drums.density);
    EXPECT_EQ (chosen, "MINOR C# 2 1 80 30 30 ELECTRO 40");
}
