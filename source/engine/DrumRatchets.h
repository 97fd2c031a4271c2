#pragma once

#include "engine/DrumInstrument.h"

#include <array>
#include <cstdint>

// The hits still to come of the rolls the current step started, one roll per drum row. Each hit has its place in
// quarter notes, evenly spaced over the (swung) step, so the clock can put it on its sample in whatever block it
// falls. Audio thread only; fixed size.
class DrumRatchets
{
public:
    struct Roll
    {
        DrumInstrument instrument = DrumInstrument::Kick;
        float level = 0.0f, tuning = 0.0f, decay = 0.5f;
        double start = 0.0; // the step's start and length in quarter notes
        double span = 0.0;
        int32_t hits = 0;   // in the whole roll, the first one included
        int32_t next = 0;   // the next hit to play; the roll is over when it reaches hits

        bool isPending() const noexcept { return next < hits; }
        double nextHitTime() const noexcept { return start + span * (double) next / (double) hits; }
        // Half-way from hit k to the next: where its note ends in the MIDI the sequencer sends.
        double hitEnd (int32_t k) const noexcept { return start + span * ((double) k + 0.5) / (double) hits; }
    };

    void clear() noexcept
    {
        for (auto& roll : rolls)
            roll.hits = 0;
    }

    // The step's own hit has been played; the roll goes on from its second hit.
    void start (int row, const Roll& roll) noexcept
    {
        if (row >= 0 && row < numDrumRows)
        {
            rolls[(size_t) row] = roll;
            rolls[(size_t) row].next = 1;
        }
    }

    std::array<Roll, numDrumRows> rolls {};
};
