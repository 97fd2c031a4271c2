#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// Magnitudes of a Blackman-Harris windowed stretch of signal (its length a power of two), bin k at k * rate / size.
// The window's side lobes are 92 dB down, so lines 90 dB apart can be told apart.
inline std::vector<float> magnitudeSpectrum (const std::vector<float>& signal)
{
    const auto size = signal.size();
    const auto order = (int) std::lround (std::log2 ((double) size));
    jassert ((size_t) 1 << order == size);

    std::vector<float> data (2 * size, 0.0f);
    for (size_t i = 0; i < size; ++i)
    {
        const auto x = 2.0 * std::numbers::pi * (double) i / (double) size;
        const auto window = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        data[i] = (float) (window * signal[i]);
    }

    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    data.resize (size / 2 + 1);
    return data;
}

// The strongest line that is not a harmonic of f0 (nor DC), in dB against the fundamental. A harmonic's main lobe
// is 4 bins wide either side; 8 bins are left out around each.
inline double strongestAliasDecibels (const std::vector<float>& signal, double sampleRate, double f0)
{
    const auto spectrum = magnitudeSpectrum (signal);
    const auto binHz = sampleRate / (double) signal.size();
    const auto guard = 8.0 * binHz;

    double fundamental = 0.0, loudest = 0.0;
    for (size_t k = 0; k < spectrum.size(); ++k)
    {
        const auto f = (double) k * binHz;
        const auto harmonic = std::round (f / f0);
        if (std::abs (f - f0) <= guard)
            fundamental = std::max (fundamental, (double) spectrum[k]);
        if (std::abs (f - harmonic * f0) > guard)
            loudest = std::max (loudest, (double) spectrum[k]);
    }
    return 20.0 * std::log10 (loudest / fundamental);
}

// Energy (the time integral of the square, so comparable across rates) of a whole stretch of signal in `count`
// octave bands, the first from `lowest` Hz. Zero-padded to a power of two, no window: it should start and end in
// silence.
inline std::vector<double> octaveBandEnergies (const std::vector<float>& signal, double sampleRate, double lowest, int count)
{
    int order = 1;
    while (((size_t) 1 << order) < signal.size())
        ++order;
    const auto size = (size_t) 1 << order;

    std::vector<float> data (2 * size, 0.0f);
    std::copy (signal.begin(), signal.end(), data.begin());
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    std::vector<double> bands ((size_t) count, 0.0);
    const auto binHz = sampleRate / (double) size;
    for (size_t k = 1; k <= size / 2; ++k)
    {
        const auto octave = std::floor (std::log2 ((double) k * binHz / lowest));
        if (octave >= 0.0 && octave < count)
            bands[(size_t) octave] += (double) data[k] * data[k];
    }
    for (auto& band : bands)
        band *= 2.0 / ((double) size * sampleRate); // Parseval, counting the mirrored half
    return bands;
}
