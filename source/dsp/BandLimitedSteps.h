#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Makes a waveform that jumps (saw, pulse and square edges) band-limited. Each jump of the naive waveform is
// corrected by the difference between a band-limited step and the ideal one, placed at the jump's exact position
// between two samples. The band-limited step is the integral of a windowed sinc (Kaiser window, beta 9, cut off at
// 0.42 x the rate, 32 taps): flat to within 0.2 dB up to 0.36 x the rate, -60 dB at half the rate and below -95 dB
// from 0.54 x the rate on, so what folds back over half the rate is gone. The corrections reach 16 samples to either
// side of a jump, so the output lags the naive waveform by `latency` samples.
class BandLimitedSteps
{
public:
    static constexpr int latency = 16;

    // Forgets every jump; the waveform is taken to have held `value` for as long as the delay reaches back.
    void reset (float value) noexcept;

    // Takes the naive waveform's next sample and returns the corrected one from `latency` samples earlier.
    float next (float naive) noexcept
    {
        position = (position + 1) & mask;
        // Sample n - latency shares its slot with sample n + latency, the furthest a new jump can reach.
        auto& oldest = line[(std::size_t) ((position + latency) & mask)];
        const auto out = oldest;
        oldest = 0.0f;
        line[(std::size_t) position] += naive;
        return out;
    }

    // A jump by `height` after the sample taken last, `fraction` of the way to the next one (0 excluded, 1 included:
    // at 1 the next sample is the first to have jumped).
    void addStep (float fraction, float height) noexcept;

private:
    static constexpr int size = 2 * latency;
    static constexpr int mask = size - 1;

    std::array<float, size> line {}; // naive samples plus the corrections they have collected so far
    int32_t position = 0;            // slot of the sample taken last
};
