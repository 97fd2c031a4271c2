#include "sequencer/DemoPatterns.h"

#include "sequencer/PatternBank.h"

#include <array>
#include <initializer_list>

namespace
{
struct BassStep
{
    int note;
    bool gate, accent, slide;
};

// A C minor line: accents on 0, 4, 9 and 12, slides on 2, 6 and 13. Rests keep C2 so the grid shows a note.
constexpr std::array<BassStep, 16> bassLine { {
    { 36, true, true, false },  { 36, false, false, false }, { 48, true, false, true },  { 36, true, false, false },
    { 39, true, true, false },  { 36, false, false, false }, { 43, true, false, true },  { 41, true, false, false },
    { 36, true, false, false }, { 48, true, true, false },   { 36, false, false, false }, { 39, true, false, false },
    { 36, true, true, false },  { 46, true, false, true },   { 43, true, false, false }, { 36, false, false, false },
} };

struct GrooveRow
{
    int row;
    std::initializer_list<int> steps;
    float level;
};
} // namespace

void loadDemoPatterns (PatternBank& bank) noexcept
{
    bank.resetAll();

    auto& synth = bank.synthPatterns[0];
    for (size_t i = 0; i < bassLine.size(); ++i)
    {
        synth.steps[i].note = bassLine[i].note;
        synth.steps[i].gate = bassLine[i].gate;
        synth.steps[i].accent = bassLine[i].accent;
        synth.steps[i].slide = bassLine[i].slide;
    }

    // Kick on every beat (accented), snare on two and four with the clap on four, closed hats on the beats and
    // open hats on the off-beat eighths. Rows follow the kit order: kick, snare, closed hat, open hat, clap.
    const GrooveRow groove[] = {
        { 0, { 0, 4, 8, 12 }, 1.0f },
        { 1, { 4, 12 }, 0.75f },
        { 2, { 0, 4, 8, 12 }, 0.75f },
        { 3, { 2, 6, 10, 14 }, 0.75f },
        { 4, { 12 }, 0.75f },
    };

    auto& drums = bank.drumPatterns[0];
    for (const auto& row : groove)
    {
        for (const auto step : row.steps)
        {
            auto& cell = drums.steps[(size_t) row.row][(size_t) step];
            cell.active = true;
            cell.level = row.level;
        }
    }
}
