#include "engine/SampleQuantiser.h"

#include <algorithm>
#include <cmath>

namespace
{
// The error filter 1 - 1.623 z^-1 + 0.982 z^-2 - 0.109 z^-3: a three-tap shape that moves the error's power out of
// 2 to 5 kHz and into the top octave at 44.1 kHz.
constexpr std::array<double, 3> shapingTaps { 1.623, -0.982, 0.109 };

uint64_t splitMix64 (uint64_t& state) noexcept
{
    auto z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
} // namespace

SampleQuantiser::SampleQuantiser (int bitsPerSample, Dither ditherKind, int numChannels, uint64_t seed)
    : bits (std::clamp (bitsPerSample, 8, 24)),
      dither (ditherKind),
      scale (std::ldexp (1.0, bits - 1)),
      highest (scale - 1.0),
      channels ((size_t) std::max (0, numChannels))
{
    for (size_t c = 0; c < channels.size(); ++c)
        channels[c].state = seed + 0x632be59bd9b4e019ull * (c + 1);
}

double SampleQuantiser::nextTriangular (Channel& channel) noexcept
{
    // Two independent uniform values of 24 bits from one draw; their difference spreads from -1 to 1 step.
    const auto word = splitMix64 (channel.state);
    const auto first = (double) (word >> 40) * 0x1.0p-24;
    const auto second = (double) ((word >> 16) & 0xffffffu) * 0x1.0p-24;
    return first - second;
}

void SampleQuantiser::quantise (int channelIndex, const float* in, int32_t* out, int numSamples) noexcept
{
    if (channelIndex < 0 || (size_t) channelIndex >= channels.size())
        return;

    auto& channel = channels[(size_t) channelIndex];
    const auto shift = 32 - bits;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = in[i];
        if (x == 0.0f)
        {
            // Silence in, silence out; the shaping starts afresh after it.
            out[i] = 0;
            channel.error = {};
            continue;
        }

        // A value that is not a number becomes silence rather than a full-scale click.
        auto wanted = std::isfinite (x) ? (double) x * scale : 0.0;
        if (dither == Dither::shaped)
            wanted -= shapingTaps[0] * channel.error[0] + shapingTaps[1] * channel.error[1] + shapingTaps[2] * channel.error[2];

        const auto offset = dither == Dither::none ? 0.0 : nextTriangular (channel);
        const auto step = std::floor (wanted + offset + 0.5);

        if (dither == Dither::shaped)
            channel.error = { step - wanted, channel.error[0], channel.error[1] };

        out[i] = (int32_t) std::clamp (step, -scale, highest) * (1 << shift);
    }
}
