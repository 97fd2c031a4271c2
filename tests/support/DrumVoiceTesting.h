#pragma once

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

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// One drum instance as the kit builds it, made fresh for every use.
struct DrumVoiceCase
{
    std::string name;
    std::function<std::unique_ptr<DrumVoice>()> make;
};

// The sixteen instances in kit order, so every one of the eleven classes is covered with its real settings.
inline const std::vector<DrumVoiceCase>& allDrumVoices()
{
    static const std::vector<DrumVoiceCase> cases {
        { "Kick", [] { return std::make_unique<Kick808>(); } },
        { "Snare", [] { return std::make_unique<Snare808>(); } },
        { "ClosedHat", [] { return std::make_unique<HiHat808> (false); } },
        { "OpenHat", [] { return std::make_unique<HiHat808> (true); } },
        { "Clap", [] { return std::make_unique<Clap808>(); } },
        { "LowTom", [] { return std::make_unique<Tom808> (80.0f); } },
        { "MidTom", [] { return std::make_unique<Tom808> (120.0f); } },
        { "HighTom", [] { return std::make_unique<Tom808> (160.0f); } },
        { "Cymbal", [] { return std::make_unique<Cymbal808>(); } },
        { "Rimshot", [] { return std::make_unique<Rimshot808>(); } },
        { "Cowbell", [] { return std::make_unique<Cowbell808>(); } },
        { "LowConga", [] { return std::make_unique<Conga808> (170.0f); } },
        { "MidConga", [] { return std::make_unique<Conga808> (250.0f); } },
        { "HighConga", [] { return std::make_unique<Conga808> (370.0f); } },
        { "Maracas", [] { return std::make_unique<Maracas808>(); } },
        { "Claves", [] { return std::make_unique<Claves808>(); } },
    };
    return cases;
}

// The way the kit plays a hit: tune, decay, then trigger.
inline void hit (DrumVoice& voice, float velocity, float tuning = 0.0f, float decay = 0.5f)
{
    voice.setTune (tuning);
    voice.setDecay (decay);
    voice.trigger (velocity);
}

inline std::vector<float> renderVoice (DrumVoice& voice, int numSamples)
{
    std::vector<float> out (static_cast<size_t> (numSamples));

    for (auto& sample : out)
        sample = voice.process();

    return out;
}

// Samples processed until the voice turns itself off, counting the sample that turned it off; -1 if it never does.
inline int samplesUntilSilent (DrumVoice& voice, int limit)
{
    for (int n = 1; n <= limit; ++n)
    {
        voice.process();

        if (! voice.isActive())
            return n;
    }

    return -1;
}

// Mean frequency between the first and last upward zero crossing in [begin, end), each placed by linear
// interpolation between the two samples around it.
inline double zeroCrossingFrequency (const std::vector<float>& samples, size_t begin, size_t end, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int cycles = -1;

    for (size_t i = begin + 1; i < end; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const auto at = static_cast<double> (i - 1) + samples[i - 1] / static_cast<double> (samples[i - 1] - samples[i]);
            if (first < 0.0)
                first = at;
            last = at;
            ++cycles;
        }
    }

    return cycles > 0 ? cycles * sampleRate / (last - first) : 0.0;
}

// Magnitude of one frequency in a Hann-windowed stretch of signal.
inline double toneMagnitude (const std::vector<float>& samples, double frequency, double sampleRate)
{
    const auto n = samples.size();
    double re = 0.0, im = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (n));
        const auto angle = 2.0 * std::numbers::pi * frequency * static_cast<double> (i) / sampleRate;
        re += window * samples[i] * std::cos (angle);
        im -= window * samples[i] * std::sin (angle);
    }

    return std::sqrt (re * re + im * im);
}
