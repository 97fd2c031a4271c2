#pragma once

#include "dsp/BandLimitedSteps.h"
#include "dsp/DrumSynthesis.h"

#include <array>
#include <cstddef>

// The hats and the cymbal share these six.
inline constexpr std::array<float, 6> hatSquareFrequencies { 204.0f, 298.0f, 366.0f, 521.0f, 602.0f, 800.0f };

// Squares that keep their spacing when retuned, mixed to their mean. Each edge is band-limited at its exact place
// (see BandLimitedSteps), so nothing folds back over half the rate; the mix lags the phases by
// BandLimitedSteps::latency samples, which only shifts a wave that runs on freely anyway.
template <std::size_t N>
class SquareBank
{
public:
    explicit SquareBank (const std::array<float, N>& nominalFrequencies)
        : nominal (nominalFrequencies), frequency (nominalFrequencies)
    {
        restart();
    }

    // Every square starts its cycle, high; before that the mix is taken to have rested there.
    void restart()
    {
        phase.fill (0.0);
        steps.reset (1.0f);
    }

    // The voice passes its rate at every trigger; the phase steps follow the rate and the tuning and are worked
    // out when either changes rather than every sample.
    void setRate (double newSampleRate)
    {
        sampleRate = newSampleRate;
        updateIncrements();
    }

    void tune (float ratio)
    {
        for (std::size_t i = 0; i < N; ++i)
            frequency[i] = ratio * nominal[i];
        updateIncrements();
    }

    float next()
    {
        constexpr float edge = 2.0f / static_cast<float> (N);
        auto sum = 0.0f;

        for (std::size_t i = 0; i < N; ++i)
        {
            const auto before = phase[i];
            const auto step = increment[i];
            const auto after = before + step;

            // A square is high for the first half of its cycle; it falls at 0.5 and rises again at the wrap.
            if (before < 0.5 && after >= 0.5)
                steps.addStep (static_cast<float> ((0.5 - before) / step), -edge);
            if (after >= 1.0)
                steps.addStep (static_cast<float> ((1.0 - before) / step), edge);

            phase[i] = after >= 1.0 ? after - 1.0 : after;
            sum += phase[i] < 0.5 ? 1.0f : -1.0f;
        }

        return steps.next (sum / static_cast<float> (N));
    }

private:
    void updateIncrements()
    {
        for (std::size_t i = 0; i < N; ++i)
            increment[i] = drumPhaseIncrement (frequency[i], sampleRate);
    }

    const std::array<float, N> nominal;
    std::array<float, N> frequency;
    std::array<double, N> phase {};
    double sampleRate = 44100.0;
    std::array<double, N> increment {};
    BandLimitedSteps steps;
};
