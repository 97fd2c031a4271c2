#pragma once

#include "dsp/ClapVoice.h"
#include "dsp/ClavesVoice.h"
#include "dsp/CongaVoice.h"
#include "dsp/CowbellVoice.h"
#include "dsp/CymbalVoice.h"
#include "dsp/HiHatVoice.h"
#include "dsp/KickVoice.h"
#include "dsp/MaracasVoice.h"
#include "dsp/RimshotVoice.h"
#include "dsp/SnareVoice.h"
#include "dsp/TomVoice.h"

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
        { "Kick", [] { return std::make_unique<KickVoice>(); } },
        { "Snare", [] { return std::make_unique<SnareVoice>(); } },
        { "ClosedHat", [] { return std::make_unique<HiHatVoice> (false); } },
        { "OpenHat", [] { return std::make_unique<HiHatVoice> (true); } },
        { "Clap", [] { return std::make_unique<ClapVoice>(); } },
        { "LowTom", [] { return std::make_unique<TomVoice> (80.0f); } },
        { "MidTom", [] { return std::make_unique<TomVoice> (120.0f); } },
        { "HighTom", [] { return std::make_unique<TomVoice> (160.0f); } },
        { "Cymbal", [] { return std::make_unique<CymbalVoice>(); } },
        { "Rimshot", [] { return std::make_unique<RimshotVoice>(); } },
        { "Cowbell", [] { return std::make_unique<CowbellVoice>(); } },
        { "LowConga", [] { return std::make_unique<CongaVoice> (170.0f); } },
        { "MidConga", [] { return std::make_unique<CongaVoice> (250.0f); } },
        { "HighConga", [] { return std::make_unique<CongaVoice> (370.0f); } },
        { "Maracas", [] { return std::make_unique<MaracasVoice>(); } },
        { "Claves", [] { return std::make_unique<ClavesVoice>(); } },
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
