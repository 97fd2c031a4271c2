/*
 * Builds, varies and euclid-fills drum patterns from the per-style text tables and a seeded
 * PatternRandom. generate rolls once per cell against chanceOf, which reads the table through
 * styleRow and scales digit chances by density. mutate lists the rows that already play and
 * applies random edits to them, marking touched cells and sparing the backbone. euclid overwrites
 * one row inside the pattern's length. Every draw comes from the seeded generator in a fixed
 * order, so a seed always yields the same result.
 */
#include "sequencer/DrumGenerator.h"

#include "sequencer/EuclideanRhythm.h"
#include "sequencer/PatternRandom.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// The table and the pattern arrays share these sizes: each style string needs numSteps characters,
// and each table needs numRows strings.
constexpr int numRows = DrumPattern::numRows;
constexpr int numSteps = DrumPattern::numSteps;
// mutate's accent flip toggles between these two levels and uses DrumStep::accentThreshold to tell
// which one a cell holds.
constexpr float plainLevel = 0.75f;
constexpr float accentLevel = 1.0f;

using Rows = std::array<const char*, numRows>;

// Rows in kit order: kick, snare, closed hat, open hat, clap, low, mid and high tom, cymbal, rim, cowbell.
//                                 0123456789abcdef
constexpr Rows fourOnTheFloor { { "X...X...X...X.1.",
                                  "....1.......1..2",
                                  "x4.4x4.4x4.4x4.4",
                                  "..x...x...x...x.",
                                  "....x.......x...",
                                  "..............1.",
                                  "................",
                                  "................",
                                  "1...............",
                                  "...1......1.....",
                                  "................" } };

// Same layout as the table above: one string per kit row, one character per step.
constexpr Rows breakbeat { { "X.3.......x..2..",
                             "....X..2.1..X..3",
                             "x2x2x2x2x2x2x2x2",
                             "......2.......3.",
                             "............1...",
                             "..............2.",
                             ".............2..",
                             "............2...",
                             "2...............",
                             "..1....1..1.....",
                             "................" } };

constexpr Rows electro { { "X.....x...x..3..",
                           "....x.......x...",
                           "x5x5x5x5x5x5x5x5",
                           "..............2.",
                           "....X.......X...",
                           "...........2....",
                           ".........2......",
                           "...2............",
                           "................",
                           "...2......2.....",
                           ".....2.....2...." } };

constexpr Rows sparse { { "X.........3.....",
                          "............2...",
                          "..4...4...4...4.",
                          "................",
                          "............x...",
                          "................",
                          "................",
                          "................",
                          "1...............",
                          "....3......3....",
                          ".......1........" } };

// Maps a style to its table; styleRow and chanceOf both read the tables through here.
const Rows& rowsOf (DrumGenerator::Style style) noexcept
{
    switch (style)
    {
        case DrumGenerator::Style::fourOnTheFloor: return fourOnTheFloor;
        case DrumGenerator::Style::breakbeat: return breakbeat;
        case DrumGenerator::Style::electro: return electro;
        case DrumGenerator::Style::sparse: return sparse;
    }
    // Reached only for a value outside the enum, which then reads as four on the floor.
    return fourOnTheFloor;
}

bool isAccented (const DrumStep& step) noexcept { return step.level > DrumStep::accentThreshold; }
} // namespace

const char* DrumGenerator::styleName (Style style) noexcept
{
    switch (style)
    {
        case Style::fourOnTheFloor: return "FOUR ON THE FLOOR";
        case Style::breakbeat: return "BREAKBEAT";
        case Style::electro: return "ELECTRO";
        case Style::sparse: return "SPARSE";
    }
    return "";
}

const char* DrumGenerator::styleRow (Style style, int row) noexcept
{
    // Clamping the row means an out-of-range row reads the nearest table row instead of indexing
    // past the array.
    return rowsOf (style)[(size_t) std::clamp (row, 0, numRows - 1)];
}

int DrumGenerator::chanceOf (Style style, int row, int step, int density) noexcept
{
    // The step is clamped the same way, so step 20 reads the last character.
    const auto c = styleRow (style, row)[std::clamp (step, 0, numSteps - 1)];
    if (c == 'X' || c == 'x')
        return 100;
    if (c >= '1' && c <= '9')
        return std::min (100, (c - '0') * 10 * std::clamp (density, 0, 100) / 50);
    return 0;
}

void DrumGenerator::generate (DrumPattern& pattern, const Settings& settings, uint32_t seed)
{
    PatternRandom random (seed);

    for (int row = 0; row < numRows; ++row)
    {
        const auto* text = styleRow (settings.style, row);
        for (int step = 0; step < numSteps; ++step)
        {
            // Every step rolls, hit or not, so one cell's chance never shifts the dice of the cells after it.
            const auto roll = random.below (100);
            // A fresh cell replaces whatever the step held, so a missed roll clears an old hit and
            // tuning and decay start fresh.
            DrumStep cell;
            cell.active = roll < chanceOf (settings.style, row, step, settings.density);
            if (cell.active)
                cell.level = text[step] == 'X' ? accentLevel : plainLevel;
            pattern.steps[(size_t) row][(size_t) step] = cell;
        }
    }
}

int DrumGenerator::mutate (DrumPattern& pattern, uint32_t seed, int changes)
{
    PatternRandom random (seed);
    // Length 0 or above 16 is treated as 1 or 16; mutate never reads or edits steps past it.
    const auto length = std::clamp ((int) pattern.length, 1, numSteps);
    // Snapshot of every cell, compared at the end to count what changed.
    const auto before = pattern.steps;

    // Outside the length nothing counts as a hit, so neighbours past the end look free to the
    // lambdas but are rejected by the range checks.
    const auto active = [&] (int row, int step) { return step >= 0 && step < length && pattern.steps[(size_t) row][(size_t) step].active; };
    const auto hitsIn = [&] (int row)
    {
        int hits = 0;
        for (int step = 0; step < length; ++step)
            hits += active (row, step) ? 1 : 0;
        return hits;
    };
    // The backbone stays as it is: the kick's hits on the beats and the snare's and clap's on two and four.
    const auto fixed = [&] (int row, int step)
    {
        const bool backbone = (row == 0 && step % 4 == 0) || ((row == 1 || row == 4) && (step == 4 || step == 12));
        // Only a backbone step that is active is protected; an empty beat can still receive a new
        // hit.
        return backbone && active (row, step);
    };

    std::array<int, numRows> playing {};
    int numPlaying = 0;
    for (int row = 0; row < numRows; ++row)
        if (hitsIn (row) > 0)
            playing[(size_t) numPlaying++] = row;
    // With no hits inside the length there is nothing to vary, so the pattern stays as it is.
    if (numPlaying == 0)
        return 0;

    // Each cell changes once at most, so no change can undo another.
    std::array<std::array<bool, numSteps>, numRows> touched {};

    // A random untouched step of a row that passes the test, or -1.
    const auto pick = [&] (int row, auto&& passes)
    {
        std::array<int, numSteps> candidates {};
        int found = 0;
        for (int step = 0; step < length; ++step)
            if (passes (step) && ! fixed (row, step) && ! touched[(size_t) row][(size_t) step])
                candidates[(size_t) found++] = step;
        return found > 0 ? candidates[(size_t) random.below (found)] : -1;
    };

    // Failed tries skip ++change, so attempts is capped at 8*changes to keep the loop finite. For
    // example, changes 3 allows at most 24 draws; changes 0 or less makes no edit.
    for (int change = 0, attempts = 0; change < changes && attempts < 8 * changes; ++attempts)
    {
        // Each attempt draws a playing row first and then the kind of edit.
        const auto row = playing[(size_t) random.below (numPlaying)];
        auto& cells = pattern.steps[(size_t) row];
        const auto isHit = [&] (int step) { return active (row, step); };

        switch (random.below (4))
        {
            case 0: // a hit moves a step or two, to a free step
            {
                const auto from = pick (row, isHit);
                if (from < 0)
                    continue;
                const int moves[] = { -2, -1, 1, 2 };
                const auto to = from + moves[random.below (4)];
                // The target must lie inside the length, be empty, untouched and not a backbone
                // step, or the attempt is wasted.
                if (to < 0 || to >= length || isHit (to) || fixed (row, to) || touched[(size_t) row][(size_t) to])
                    continue;
                touched[(size_t) row][(size_t) from] = touched[(size_t) row][(size_t) to] = true;
                // The whole cell is copied, so level, tuning and decay travel with the moved hit.
                cells[(size_t) to] = cells[(size_t) from];
                cells[(size_t) from].active = false;
                break;
            }
            case 1: // an accent on or off
            {
                const auto step = pick (row, isHit);
                if (step < 0)
                    continue;
                touched[(size_t) row][(size_t) step] = true;
                cells[(size_t) step].level = isAccented (cells[(size_t) step]) ? plainLevel : accentLevel;
                break;
            }
            case 2: // one more hit, on an eighth where the row has room
            {
                const auto step = pick (row, [&] (int s) { return ! isHit (s) && s % 2 == 0; });
                if (step < 0)
                    continue;
                touched[(size_t) row][(size_t) step] = true;
                cells[(size_t) step].active = true;
                cells[(size_t) step].level = plainLevel;
                break;
            }
            default: // one hit fewer, but never the row's last
            {
                // hitsIn counts only hits inside the length, so a row with one hit there keeps it.
                if (hitsIn (row) < 2)
                    continue;
                const auto step = pick (row, isHit);
                if (step < 0)
                    continue;
                touched[(size_t) row][(size_t) step] = true;
                cells[(size_t) step].active = false;
                break;
            }
        }
        ++change;
    }

    int changed = 0;
    for (int row = 0; row < numRows; ++row)
        for (int step = 0; step < numSteps; ++step)
        {
            const auto& a = before[(size_t) row][(size_t) step];
            const auto& b = pattern.steps[(size_t) row][(size_t) step];
            // Level only matters where the cell ends active. A moved hit counts as two changed
            // cells.
            if (a.active != b.active || (b.active && a.level != b.level))
                ++changed;
        }
    return changed;
}

void DrumGenerator::euclid (DrumPattern& pattern, int row, int hits, int rotation)
{
    if (row < 0 || row >= numRows)
        return;

    const auto length = std::clamp ((int) pattern.length, 1, numSteps);
    const auto rhythm = EuclideanRhythm::make (hits, length, rotation);

    for (int step = 0; step < length; ++step)
    {
        auto& cell = pattern.steps[(size_t) row][(size_t) step];
        const auto hit = rhythm[(size_t) step];
        // Only a step becoming a hit gets the plain level; a hit that was already there keeps its
        // level.
        if (hit && ! cell.active)
            cell.level = plainLevel;
        cell.active = hit;
    }
}
