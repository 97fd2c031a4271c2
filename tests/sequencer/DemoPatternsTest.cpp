#include "sequencer/DemoPatterns.h"
#include "sequencer/PatternBank.h"
#include "support/PatternBankComparison.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

TEST (DemoPatterns, PatternZeroHoldsTheBassLineAndEverythingElseIsDefault)
{
    auto bank = std::make_unique<PatternBank>();
    bank->synthPatterns[5].steps[0].note = 60; // left over from an earlier document
    bank->setChain ({ 1, 2 });
    loadDemoPatterns (*bank);

    // Build the expected bank field by field from the written-out line, on top of defaults.
    struct Step { int note; bool gate, accent, slide; };
    const Step line[16] = {
        { 36, 1, 1, 0 }, { 36, 0, 0, 0 }, { 48, 1, 0, 1 }, { 36, 1, 0, 0 }, // C2 . C3~ C2
        { 39, 1, 1, 0 }, { 36, 0, 0, 0 }, { 43, 1, 0, 1 }, { 41, 1, 0, 0 }, // D#2 . G2~ F2
        { 36, 1, 0, 0 }, { 48, 1, 1, 0 }, { 36, 0, 0, 0 }, { 39, 1, 0, 0 }, // C2 C3 . D#2
        { 36, 1, 1, 0 }, { 46, 1, 0, 1 }, { 43, 1, 0, 0 }, { 36, 0, 0, 0 }, // C2 A#2~ G2 .
    };
    auto expected = std::make_unique<PatternBank>();
    for (size_t i = 0; i < 16; ++i)
    {
        auto& s = expected->synthPatterns[0].steps[i];
        s.note = line[i].note;
        s.gate = line[i].gate;
        s.accent = line[i].accent;
        s.slide = line[i].slide;
    }

    struct Row { size_t row; std::set<size_t> steps; float level; };
    const Row groove[] = {
        { 0, { 0, 4, 8, 12 }, 1.0f },   // kick on every beat, accented
        { 1, { 4, 12 }, 0.75f },        // snare on two and four
        { 2, { 0, 4, 8, 12 }, 0.75f },  // closed hat on the beats
        { 3, { 2, 6, 10, 14 }, 0.75f }, // open hat on the off-beat eighths
        { 4, { 12 }, 0.75f },           // clap on four
    };
    for (const auto& r : groove)
        for (const auto step : r.steps)
        {
            expected->drumPatterns[0].steps[r.row][step].active = true;
            expected->drumPatterns[0].steps[r.row][step].level = r.level;
        }

    EXPECT_TRUE (banksMatch (*expected, *bank));
}

TEST (DemoPatterns, OnlyTheKicksCountAsAccentedAndRestsShowC2)
{
    auto bank = std::make_unique<PatternBank>();
    loadDemoPatterns (*bank);

    int accented = 0, plain = 0;
    for (const auto& row : bank->drumPatterns[0].steps)
        for (const auto& s : row)
            if (s.active)
                (s.level > DrumStep::accentThreshold ? accented : plain)++;
    EXPECT_EQ (accented, 4) << "the four kicks";
    EXPECT_EQ (plain, 11) << "2 snares, 4 closed hats, 4 open hats, 1 clap";

    for (const size_t rest : { 1u, 5u, 10u, 15u })
    {
        EXPECT_FALSE (bank->synthPatterns[0].steps[rest].gate) << "step " << rest;
        EXPECT_EQ (bank->synthPatterns[0].steps[rest].note, 36) << "step " << rest;
    }
}
