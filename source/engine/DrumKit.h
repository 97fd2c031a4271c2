#pragma once

#include "DrumInstrument.h"
#include "dsp/Clap808.h"
#include "dsp/Claves808.h"
#include "dsp/Conga808.h"
#include "dsp/Cowbell808.h"
#include "dsp/Cymbal808.h"
#include "dsp/HiHat808.h"
#include "dsp/Kick808.h"
#include "dsp/Maracas808.h"
#include "dsp/Rimshot808.h"
#include "dsp/Snare808.h"
#include "dsp/Tom808.h"

#include <array>

// The sixteen drum voices, one per instrument, and their routing into mixer strips 2 to 8.
class DrumKit
{
public:
    DrumKit();

    // The voice table points into this object.
    DrumKit (const DrumKit&) = delete;
    DrumKit& operator= (const DrumKit&) = delete;

    void prepare (double sampleRate, int maximumBlockSize);
    void reset();

    // Plays one instrument; values outside the sixteen instruments are ignored. A closed hat chokes the open one.
    void trigger (DrumInstrument instrument, float level, float tuning, float decay);

    // Adds numSamples of every voice into the tracks of strips 2 (KICK) to 8 (PERC).
    void render (float* kickTrack, float* snareTrack, float* hatsTrack, float* clapTrack, float* tomsTrack,
                 float* cymbalTrack, float* percTrack, int numSamples);

private:
    Kick808 kick;
    Snare808 snare;
    HiHat808 closedHat { false };
    HiHat808 openHat { true };
    Clap808 clap;
    Tom808 lowTom { 80.0f };
    Tom808 midTom { 120.0f };
    Tom808 highTom { 160.0f };
    Cymbal808 cymbal;
    Rimshot808 rimshot;
    Cowbell808 cowbell;
    Conga808 lowConga { 170.0f };
    Conga808 midConga { 250.0f };
    Conga808 highConga { 370.0f };
    Maracas808 maracas;
    Claves808 claves;

    // Indexed by DrumInstrument.
    std::array<DrumVoice*, numDrumInstruments> voices;

    // Each voice's output over a stretch of a render, indexed by DrumInstrument.
    static constexpr int scratchLength = 128;
    std::array<std::array<float, scratchLength>, numDrumInstruments> scratch;

    // track[i] += first[i] + rest[i]..., summed left to right as one expression per sample.
    template <typename... Outputs>
    static void addInto (float* track, int numSamples, const float* first, Outputs... rest) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            track[i] += (first[i] + ... + rest[i]);
    }
};
