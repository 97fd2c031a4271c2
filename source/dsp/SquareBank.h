#pragma once

#include "dsp/DrumSynthesis.h"

#include <array>
#include <cstddef>

// The hats and the cymbal share these six.
inline constexpr std::array<float, 6> hatSquareFrequencies { 204.0f, 298.0f, 366.0f, 521.0f, 602.0f, 800.0f };

// Naive squares that keep their spacing when retuned, mixed to their mean.
template <std::size_t N>
class SquareBank
{
public:
    explicit SquareBank (const std::array<float, N>& nominalFrequencies)
        : nominal (nominalFrequencies), frequency (nominalFrequencies)
    {
    }

    void restart() { phase.fill (0.0); }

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
        auto sum = 0.0f;

        for (std::size_t i = 0; i < N; ++i)
            sum += advanceSquareBy (phase[i], increment[i]);

        return sum / static_cast<float> (N);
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
};
