#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Float samples to the integers of a 16- or 24-bit file. Every sample is rounded to the nearest step, so the error has
// no offset. At 16 bits, where a step is audible in a fade, triangular dither of up to a step either way goes in first:
// the error is then a steady white hiss that does not follow the signal, even in tails below one step. Optionally the
// dither's error is shaped towards the top of the spectrum, where the ear is least keen at 44.1 and 48 kHz. An exact
// zero stays an exact zero, so silence in a file is digital silence. The dither comes from a generator of each
// channel's own with a fixed seed: the same render gives the same file.
class SampleQuantiser
{
public:
    enum class Dither
    {
        none,       // round only
        triangular, // triangular dither, white error
        shaped      // triangular dither, the error shaped away from the middle of the spectrum
    };

    SampleQuantiser (int bitsPerSample, Dither dither, int numChannels, uint64_t seed);

    // numSamples of one channel into out, as 32-bit integers with the sample in the top bits (the form the file
    // writer takes), clipped to the format's range.
    void quantise (int channel, const float* in, int32_t* out, int numSamples) noexcept;

    int getBitsPerSample() const noexcept { return bits; }

private:
    struct Channel
    {
        uint64_t state = 0;          // the dither's generator
        std::array<double, 3> error {}; // the last errors, newest first, for the shaping
    };

    double nextTriangular (Channel& channel) noexcept;

    int bits;
    Dither dither;
    double scale;   // steps per unit of full scale
    double highest; // the largest step; the lowest is -scale
    std::vector<Channel> channels;
};
