/*
 * Checks the pattern bank: what new and reset banks hold, whole-step assignment, how setChain
 * clamps and trims, which pattern and which step of it play at a given song step, and reads from
 * another thread while patterns are rewritten. holdsOnlyDefaults walks every synth and drum
 * pattern and the chain, and stops at the first field that differs, naming it in the failure. The
 * last test plays the bank the way the audio thread does, through patternNumberForStep and
 * stepInPattern, while a second thread writes.
 */
#include "sequencer/PatternBank.h"
#include "support/PatternBankComparison.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Every step a rest or inactive with the documented defaults, every length 16, no transpose, chain {0}.
testing::AssertionResult holdsOnlyDefaults (const PatternBank& bank)
{
    // A rest still holds note 36, so each step must show 36 even when it has no gate.
    for (const auto& p : bank.synthPatterns)
    {
        for (const auto& s : p.steps)
            if (s.note != 36 || s.gate || s.accent || s.slide)
                return testing::AssertionFailure() << "synth step not default: note " << s.note;
        if (p.length != 16 || p.transpose != 0)
            return testing::AssertionFailure() << "synth length " << p.length << ", transpose " << p.transpose;
    }

    for (const auto& p : bank.drumPatterns)
    {
        for (const auto& row : p.steps)
            for (const auto& s : row)
                if (s.active || s.level != 0.75f || s.tuning != 0.0f || s.decay != 0.5f)
                    return testing::AssertionFailure() << "drum step not default: level " << s.level;
        if (p.length != 16)
            return testing::AssertionFailure() << "drum length " << p.length;
    }

    // The default chain is one entry playing pattern 0.
    if (bank.getChainLength() != 1 || bank.getChainEntry (0) != 0)
        return testing::AssertionFailure() << "chain length " << bank.getChainLength() << ", entry 0 is "
                                           << bank.getChainEntry (0);
    return testing::AssertionSuccess();
}
} // namespace

TEST (PatternBank, NewAndResetBanksHoldOnlyDefaults)
{
    auto bank = std::make_unique<PatternBank>();
    EXPECT_TRUE (holdsOnlyDefaults (*bank));

    // The changes cover the edges, the last synth pattern and the last drum cell, as well as
    // length, transpose and the chain, so resetAll has to reach all of them.
    bank->synthPatterns[5].steps[3].note = 40;
    bank->synthPatterns[5].steps[3].gate = true;
    bank->synthPatterns[63].length = 7;
    bank->synthPatterns[1].transpose = -12;
    bank->drumPatterns[2].steps[10][15].active = true;
    bank->drumPatterns[2].steps[10][15].decay = 0.9f;
    bank->drumPatterns[0].length = 3;
    bank->setChain ({ 3, 5 });

    bank->resetAll();
    EXPECT_TRUE (holdsOnlyDefaults (*bank));
}

TEST (PatternBank, StepsAssignAsWholes)
{
    // The drum CLEAR assigns a default step; copying a step carries all of its fields.
    auto bank = std::make_unique<PatternBank>();
    auto& drum = bank->drumPatterns[0].steps[4][9];
    drum.active = true;
    drum.level = 1.0f;
    drum.tuning = -3.0f;
    drum.decay = 0.1f;
    // Assigning the whole step copies all four fields together.
    bank->drumPatterns[1].steps[0][0] = drum;

    // Assigning a default-constructed step sets every field back to its default.
    drum = DrumStep {};
    EXPECT_FALSE (drum.active);
    EXPECT_EQ (drum.level, 0.75f);
    EXPECT_EQ (drum.tuning, 0.0f);
    EXPECT_EQ (drum.decay, 0.5f);

    const auto& copy = bank->drumPatterns[1].steps[0][0];
    EXPECT_TRUE (copy.active);
    EXPECT_EQ (copy.level, 1.0f);
    EXPECT_EQ (copy.tuning, -3.0f);
    EXPECT_EQ (copy.decay, 0.1f);
}

TEST (PatternBank, SetChainKeepsAtMost256EntriesClampedToPatternNumbers)
{
    std::vector<int> long300 (300);
    // 300 entries counting 0 to 63 over and over, all in range, so only the 256-entry limit
    // changes what is stored.
    for (size_t i = 0; i < long300.size(); ++i)
        long300[i] = (int) i % 64;

    struct Case { const char* what; std::vector<int> numbers; std::vector<int> stored; };
    const Case cases[] = {
        { "empty list plays pattern 0", {}, { 0 } },
        { "out-of-range entries clamp", { -5, 99, 17 }, { 0, 63, 17 } },
        { "300 entries keep the first 256", long300, { long300.begin(), long300.begin() + 256 } },
    };

    auto bank = std::make_unique<PatternBank>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A four-entry chain is set before each case, so a chain that ends up shorter shows
        // whether the old entries still count.
        bank->setChain ({ 9, 9, 9, 9 }); // leftovers beyond the new length must not count
        bank->setChain (c.numbers);

        std::vector<int> stored;
        for (int i = 0; i < bank->getChainLength(); ++i)
            stored.push_back (bank->getChainEntry (i));
        EXPECT_EQ (stored, c.stored);
    }
}

TEST (PatternBank, EachChainEntryLastsOneBarAndNegativeStepsWrapBackwards)
{
    auto bank = std::make_unique<PatternBank>();
    bank->setChain ({ 3, 5 });

    // Bars of 16 steps alternate 3, 5, 3 ...; step -1 is in bar -1, which is the chain's last entry.
    struct Case { int64_t step; int pattern; };
    // Bar number is the step divided by 16 rounded down, and the entry is the bar modulo the
    // chain's length: step -17 lies in bar -2, entry 0, pattern 3, and step 16 * 1001 lies in odd
    // bar 1001, pattern 5.
    for (const auto& c : { Case { 0, 3 }, Case { 15, 3 }, Case { 16, 5 }, Case { 31, 5 }, Case { 32, 3 }, Case { 47, 3 },
                           Case { -1, 5 }, Case { -16, 5 }, Case { -17, 3 }, Case { 16 * 1001, 5 } })
        EXPECT_EQ (bank->patternNumberForStep (c.step), c.pattern) << "step " << c.step;

    // The default chain plays pattern 0 everywhere.
    bank->resetAll();
    for (const int64_t step : { -100, -1, 0, 1000000 })
        EXPECT_EQ (bank->patternNumberForStep (step), 0) << "step " << step;
}

TEST (PatternBank, StepInPatternCountsFromTheOriginSoShortPatternsDrift)
{
    struct Case { int64_t step; int32_t length; int expected; };
    // The step is counted from song step 0 modulo the clamped length: step 16 with length 12 gives
    // 4, length 0 is clamped to 1 and gives 0, and length 40 is clamped to 16, so step 20 gives 4.
    const Case cases[] = {
        { -1, 16, 15 }, { -2, 16, 14 }, // before the origin the bar runs backwards from its end
        { 16, 12, 4 },  { 24, 12, 0 },  // a 12-step pattern starts its second bar on its step 4
        { 5, 0, 0 },    { 20, 40, 4 },  // lengths outside 1 .. 16 are clamped
    };
    for (const auto& c : cases)
        EXPECT_EQ (PatternBank::stepInPattern (c.step, c.length, SynthPattern::numSteps), c.expected)
            << "step " << c.step << ", length " << c.length;

    // Two bars of a 12-step pattern: 0 .. 11, 0 .. 3 | 4 .. 11, 0 .. 7.
    std::vector<int> played;
    // A 12-step pattern does not restart at each bar of 16, so each bar starts at a different step
    // of it.
    for (int64_t step = 0; step < 32; ++step)
        played.push_back (PatternBank::stepInPattern (step, 12, SynthPattern::numSteps));
    EXPECT_EQ (played, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3,
                                           4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7 }));
}

TEST (PatternBank, AudioThreadReadsOnlyValidValuesWhileTheEditorWrites)
{
    // The message thread rewrites chains, steps and whole patterns while the audio thread plays them. Every value
    // read must be one a writer stored (a thread sanitizer build also checks that no access races).
    auto bank = std::make_unique<PatternBank>();
    // playing holds the writer back until the reader is running, and done ends the reader's loop
    // once the writer has finished.
    std::atomic<bool> playing { false }, done { false };

    std::thread editor ([&]
    {
        while (! playing)
            std::this_thread::yield();

        for (int round = 0; round < 2000; ++round)
        {
            // Every chain entry written lies within 0 to 63, so any other pattern number the
            // reader sees is counted as invalid.
            bank->setChain ({ round % 64, 63, 1, 2, 3 });
            auto& synth = bank->synthPatterns[(size_t) (round % 64)];
            synth.steps[(size_t) (round % 16)].note = round % 128;
            synth.steps[(size_t) (round % 16)].gate = (round % 2) == 0;
            // Lengths from 1 to 16 are written while the reader passes the same length to
            // stepInPattern.
            synth.length = 1 + round % 16;
            bank->drumPatterns[(size_t) (round % 64)].steps[(size_t) (round % 11)][(size_t) (round % 16)] = DrumStep {};
            // A full reset every hundred rounds rewrites every pattern at once while reads go on.
            if (round % 100 == 0)
                bank->resetAll();
        }
        done = true;
    });

    int64_t step = 0;
    int invalid = 0;
    playing = true;
    while (! done)
    {
        // Bad values are counted rather than asserted inside the loop, and checked once after the
        // writer has joined.
        const int k = bank->patternNumberForStep (step);
        invalid += (k < 0 || k > 63);
        const auto& synth = bank->synthPatterns[(size_t) k];
        const auto& s = synth.steps[(size_t) PatternBank::stepInPattern (step, synth.length, SynthPattern::numSteps)];
        invalid += (s.note < 0 || s.note > 127);
        const auto& d = bank->drumPatterns[(size_t) k].steps[0][(size_t) PatternBank::stepInPattern (step, 16, DrumPattern::numSteps)];
        invalid += (d.level < 0.0f || d.level > 1.0f);
        ++step;
    }
    editor.join();

    EXPECT_EQ (invalid, 0);
    // At least one step must have been read, or the test proves nothing.
    EXPECT_GT (step, 0);
}
