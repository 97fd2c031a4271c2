/*
 * Compares two pattern banks field by field and returns a gtest assertion result that fails at the
 * first mismatch, naming where it is. Synth patterns come first (each step's note and flags, then
 * length and transpose), then drum patterns (every row and step, then length and other-voice
 * rows), then the chain. Every check goes through one lambda, so all failure messages share one
 * shape.
 */
#pragma once

#include "sequencer/PatternBank.h"

#include <gtest/gtest.h>

// Compares every field of two banks and names the first difference (pattern, row, step, field, both values).
inline testing::AssertionResult banksMatch (const PatternBank& expected, const PatternBank& seen)
{
    // Takes both values by copy; the cast at each call fixes the type compared and streamed, so a
    // note or ratchet prints as a number.
    const auto differ = [] (auto a, auto b, const auto& where) -> testing::AssertionResult
    {
        if (a == b)
            return testing::AssertionSuccess();
        // For example "synth pattern 2 step 5 note: expected 36, seen 48".
        return testing::AssertionFailure() << where << ": expected " << a << ", seen " << b;
    };

    for (int p = 0; p < PatternBank::numPatterns; ++p)
    {
        const auto& e = expected.synthPatterns[(size_t) p];
        const auto& s = seen.synthPatterns[(size_t) p];
        const auto name = "synth pattern " + std::to_string (p);

        for (int i = 0; i < SynthPattern::numSteps; ++i)
        {
            const auto& es = e.steps[(size_t) i];
            const auto& ss = s.steps[(size_t) i];
            const auto step = name + " step " + std::to_string (i);
            // Every comparison in the braced list is built before any is tested, so a failing
            // step's messages are all formatted; the loop returns the first failure in list order,
            // note before gate.
            for (auto r : { differ ((int) es.note, (int) ss.note, step + " note"),
                            differ ((bool) es.gate, (bool) ss.gate, step + " gate"),
                            differ ((bool) es.accent, (bool) ss.accent, step + " accent"),
                            differ ((bool) es.slide, (bool) ss.slide, step + " slide") })
                if (! r)
                    return r;
        }

        for (auto r : { differ ((int) e.length, (int) s.length, name + " length"),
                        differ ((int) e.transpose, (int) s.transpose, name + " transpose") })
            if (! r)
                return r;
    }

    // Drum patterns are reached only once every synth pattern matches.
    for (int p = 0; p < PatternBank::numPatterns; ++p)
    {
        const auto& e = expected.drumPatterns[(size_t) p];
        const auto& s = seen.drumPatterns[(size_t) p];
        const auto name = "drum pattern " + std::to_string (p);

        for (int row = 0; row < DrumPattern::numRows; ++row)
            for (int i = 0; i < DrumPattern::numSteps; ++i)
            {
                const auto& es = e.steps[(size_t) row][(size_t) i];
                const auto& ss = s.steps[(size_t) row][(size_t) i];
                const auto step = name + " row " + std::to_string (row) + " step " + std::to_string (i);
                for (auto r : { differ ((bool) es.active, (bool) ss.active, step + " active"),
                                differ ((float) es.level, (float) ss.level, step + " level"),
                                differ ((float) es.tuning, (float) ss.tuning, step + " tuning"),
                                differ ((float) es.decay, (float) ss.decay, step + " decay"),
                                differ ((int) es.ratchet, (int) ss.ratchet, step + " ratchet") })
                    if (! r)
                        return r;
            }

        // Length is checked after the steps, so a step difference is reported even when the
        // lengths also differ.
        if (auto r = differ ((int) e.length, (int) s.length, name + " length"); ! r)
            return r;
        if (auto r = differ ((int) e.otherVoiceRows, (int) s.otherVoiceRows, name + " rows on their other voice"); ! r)
            return r;
    }

    // Length is checked first, so the entry loop, bounded by the expected length, only reads
    // indices the seen bank also has.
    if (auto r = differ (expected.getChainLength(), seen.getChainLength(), std::string ("chain length")); ! r)
        return r;

    for (int i = 0; i < expected.getChainLength(); ++i)
        if (auto r = differ (expected.getChainEntry (i), seen.getChainEntry (i), "chain entry " + std::to_string (i)); ! r)
            return r;

    return testing::AssertionSuccess();
}
