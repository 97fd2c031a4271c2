#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

// Loudness as broadcasters and streaming services measure it: K-weighting, 400 ms blocks overlapping by 75 %, an
// absolute gate at -70 LUFS and a relative one 10 LU under the ungated level. A 997 Hz sine at full scale in one
// channel reads -3.01 LUFS.
namespace Loudness
{
struct Biquad
{
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of the K-weighting at any rate: a shelf of about +4 dB above 1.7 kHz (the head) and a high-pass at
// 38 Hz. At 48 kHz they are the published coefficients.
inline std::pair<Biquad, Biquad> kWeighting (double sampleRate)
{
    constexpr double shelfHz = 1681.974450955533, shelfDecibels = 3.999843853973347, shelfQ = 0.7071752369554196;
    auto k = std::tan (std::numbers::pi * shelfHz / sampleRate);
    const auto vh = std::pow (10.0, shelfDecibels / 20.0);
    const auto vb = std::pow (vh, 0.4996667741545416);
    auto a0 = 1.0 + k / shelfQ + k * k;
    const Biquad shelf { (vh + vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / shelfQ + k * k) / a0,
                         2.0 * (k * k - 1.0) / a0, (1.0 - k / shelfQ + k * k) / a0 };

    constexpr double highPassHz = 38.13547087602444, highPassQ = 0.5003270373238773;
    k = std::tan (std::numbers::pi * highPassHz / sampleRate);
    a0 = 1.0 + k / highPassQ + k * k;
    const Biquad highPass { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / highPassQ + k * k) / a0 };
    return { shelf, highPass };
}

// Integrated loudness in LUFS of the first two channels (one for mono); -inf when every block is gated out.
inline double integrated (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int channels = std::min (2, audio.getNumChannels());
    const int step = (int) std::lround (sampleRate * 0.1); // a quarter of a 400 ms block
    const int numSteps = audio.getNumSamples() / step;

    // Mean square of each 100 ms step after K-weighting, summed over the channels.
    std::vector<double> stepPower ((size_t) numSteps, 0.0);
    for (int c = 0; c < channels; ++c)
    {
        auto [shelf, highPass] = kWeighting (sampleRate);
        const auto* x = audio.getReadPointer (c);
        for (int s = 0; s < numSteps; ++s)
        {
            double sum = 0.0;
            for (int i = s * step; i < (s + 1) * step; ++i)
            {
                const auto y = highPass.process (shelf.process ((double) x[i]));
                sum += y * y;
            }
            stepPower[(size_t) s] += sum / step;
        }
    }

    std::vector<double> blocks;
    for (int s = 0; s + 4 <= numSteps; ++s)
        blocks.push_back ((stepPower[(size_t) s] + stepPower[(size_t) s + 1] + stepPower[(size_t) s + 2]
                           + stepPower[(size_t) s + 3]) / 4.0);

    const auto lufs = [] (double power) { return -0.691 + 10.0 * std::log10 (power); };
    const auto meanAbove = [&] (double gate)
    {
        double sum = 0.0;
        int count = 0;
        for (const auto power : blocks)
            if (power > 0.0 && lufs (power) > gate)
            {
                sum += power;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };

    const auto ungated = meanAbove (-70.0);
    if (ungated <= 0.0)
        return -std::numeric_limits<double>::infinity();

    const auto gated = meanAbove (lufs (ungated) - 10.0);
    return gated > 0.0 ? lufs (gated) : -std::numeric_limits<double>::infinity();
}

// The largest magnitude of the first two channels between the samples too, found by 4x oversampling with a
// windowed-sinc interpolator (a Kaiser window of 16 taps per phase), as true-peak meters do.
inline float truePeak (const juce::AudioBuffer<float>& audio)
{
    constexpr int factor = 4, reach = 8;
    constexpr double beta = 7.0;
    const auto bessel = [] (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 30; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };

    // taps[p][j]: the weight of x[n - reach + 1 + j] for the value p/4 of the way from x[n] to x[n + 1].
    std::vector<std::vector<double>> taps (factor, std::vector<double> (2 * reach, 0.0));
    for (int p = 1; p < factor; ++p)
        for (int j = 0; j < 2 * reach; ++j)
        {
            const auto t = (double) (j - reach + 1) - (double) p / factor; // distance of the tap from the point
            const auto sinc = std::sin (std::numbers::pi * t) / (std::numbers::pi * t);
            const auto ratio = t / reach;
            const auto window = ratio * ratio < 1.0 ? bessel (beta * std::sqrt (1.0 - ratio * ratio)) / bessel (beta) : 0.0;
            taps[(size_t) p][(size_t) j] = sinc * window;
        }

    // No value between samples can pass the largest sample near it times the largest sum of a phase's weights, so
    // where that stays under the peak found so far, the interpolation is skipped.
    double gain = 1.0;
    for (const auto& phase : taps)
    {
        double sum = 0.0;
        for (const auto w : phase)
            sum += std::abs (w);
        gain = std::max (gain, sum);
    }

    float peak = 0.0f;
    for (int c = 0; c < std::min (2, audio.getNumChannels()); ++c)
    {
        const auto* x = audio.getReadPointer (c);
        const int n = audio.getNumSamples();
        for (int i = 0; i < n; ++i)
        {
            peak = std::max (peak, std::abs (x[i]));

            float nearby = 0.0f;
            for (int k = std::max (0, i - reach + 1); k < std::min (n, i + reach + 1); ++k)
                nearby = std::max (nearby, std::abs (x[k]));
            if (nearby * gain <= peak)
                continue;

            for (int p = 1; p < factor; ++p)
            {
                double sum = 0.0;
                for (int j = 0; j < 2 * reach; ++j)
                    if (const int k = i - reach + 1 + j; k >= 0 && k < n)
                        sum += taps[(size_t) p][(size_t) j] * x[k];
                peak = std::max (peak, (float) std::abs (sum));
            }
        }
    }
    return peak;
}
} // namespace Loudness
