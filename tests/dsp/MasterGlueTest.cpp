#include "dsp/MasterGlue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace
{
constexpr double rate = 44100.0;

// Both sides the same: a 100 Hz sine whose peak follows envelope (seconds -> linear).
std::vector<float> sine (double seconds, const std::function<double (double)>& envelope)
{
    std::vector<float> samples ((size_t) (seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto t = (double) i / rate;
        samples[i] = (float) (envelope (t) * std::sin (2.0 * std::numbers::pi * 100.0 * t));
    }
    return samples;
}

struct GlueRun
{
    std::vector<float> out;
    std::vector<float> gains; // the compressor's gain after each sample

    explicit GlueRun (const std::vector<float>& in)
    {
        MasterGlue glue;
        glue.prepare (rate, 512);
        for (const auto x : in)
        {
            // Sample by sample, so the gain of each is known.
            float left = x, right = x;
            float* channels[] = { &left, &right };
            juce::AudioBuffer<float> one (channels, 2, 1);
            glue.process (one);
            out.push_back (left);
            gains.push_back (glue.getGain());
        }
    }

    double reductionDb (size_t i) const { return -20.0 * std::log10 ((double) gains[i]); }

    // Seconds from `from` until the reduction stays under `db`.
    double recovery (double from, double db) const
    {
        size_t last = (size_t) (from * rate);
        for (size_t i = last; i < gains.size(); ++i)
            if (reductionDb (i) >= db)
                last = i;
        return (double) (last - (size_t) (from * rate)) / rate;
    }
};

std::vector<float> processInBlocks (const std::vector<float>& in, int blockSize)
{
    MasterGlue glue;
    glue.prepare (rate, 512);
    std::vector<float> left = in, right = in;
    for (size_t start = 0; start < in.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min<size_t> ((size_t) blockSize, in.size() - start);
        float* channels[] = { left.data() + start, right.data() + start };
        juce::AudioBuffer<float> block (channels, 2, n);
        glue.process (block);
    }
    return left;
}
} // namespace

// A mix that never comes near full scale goes through to the bit; silence after it brings the glue to rest.
TEST (MasterGlue, AQuietMixPassesUntouchedAndSilenceBringsItToRest)
{
    auto in = sine (2.0, [] (double) { return std::pow (10.0, -12.0 / 20.0); });
    in.resize (in.size() + (size_t) (3 * rate), 0.0f);
    const auto out = processInBlocks (in, 512);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (std::bit_cast<uint32_t> (out[i]), std::bit_cast<uint32_t> (in[i])) << "sample " << i;

    MasterGlue glue;
    glue.prepare (rate, 512);
    auto loud = sine (0.5, [] (double) { return 1.0; });
    loud.resize (loud.size() + (size_t) (8 * rate), 0.0f);
    float* channels[] = { loud.data(), loud.data() };
    juce::AudioBuffer<float> buffer (channels, 1, (int) loud.size());
    glue.process (buffer);
    EXPECT_TRUE (glue.isAtRest()) << "eight seconds after the sound";
    EXPECT_TRUE (glue.passSilence (512));
}

// The clipper leaves everything up to its knee (-4.5 dBFS) alone, meets it with the same slope, rises ever more slowly
// above it and never reaches +1.5 dBFS; a negative sample is the mirror image.
TEST (MasterGlue, TheClipperBendsOnlyAboveItsKneeAndStaysUnderItsTop)
{
    const auto knee = std::pow (10.0f, -4.5f / 20.0f);
    const auto top = std::pow (10.0f, 1.5f / 20.0f);

    for (const auto x : { 0.0f, 0.1f, 0.5f, knee })
    {
        EXPECT_EQ (MasterGlue::clip (x), x);
        EXPECT_EQ (MasterGlue::clip (-x), -x);
    }

    const auto epsilon = 1.0e-3f;
    EXPECT_NEAR ((MasterGlue::clip (knee + epsilon) - knee) / epsilon, 1.0f, 0.01f) << "no kink at the knee";

    float last = MasterGlue::clip (knee), lastSlope = 1.0f;
    for (float x = knee * 1.01f; x < 50.0f; x *= 1.01f)
    {
        const auto y = MasterGlue::clip (x);
        const auto slope = (y - last) / (x - x / 1.01f);
        EXPECT_GE (y, last - 1.0e-6f) << x;
        EXPECT_LE (slope, lastSlope + 1.0e-3f) << x;
        EXPECT_LE (y, top) << x;
        EXPECT_EQ (MasterGlue::clip (-x), -y);
        last = y;
        lastSlope = slope;
    }
    EXPECT_NEAR (MasterGlue::clip (1.0f), 0.947f, 0.002f) << "full scale comes out 0.5 dB down";
    EXPECT_NEAR (MasterGlue::clip (2.0f), 1.18f, 0.01f) << "+6 dBFS comes out at +1.4 dBFS";
}

// The release follows the program: after a lone loud moment the compressor lets go within a fraction of a second,
// after seconds of a loud mix it lets go over seconds; and a beat of loud hits over a quieter bed is held down evenly
// instead of pumping with every hit.
TEST (MasterGlue, TheReleaseIsQuickAfterALonePeakAndSlowAfterALongPush)
{
    const auto bed = std::pow (10.0, -20.0 / 20.0);
    const auto lone = GlueRun (sine (3.0, [=] (double t) { return t < 0.15 ? 2.0 : bed; }));
    const auto long_ = GlueRun (sine (14.0, [=] (double t) { return t < 6.0 ? 2.0 : bed; }));

    EXPECT_GT (lone.reductionDb ((size_t) (0.15 * rate)), 3.0) << "the lone peak is compressed";
    const auto quick = lone.recovery (0.15, 0.5);
    const auto slow = long_.recovery (6.0, 0.5);
    EXPECT_LT (quick, 2.0);
    EXPECT_GT (slow, 2.0 * quick) << "after " << quick << " s and " << slow << " s";

    // Hits of 80 ms at +6 dBFS twice a second over the bed; after four seconds each beat's reduction stays within
    // 2 dB while the hits are brought down by more than 4.
    const auto beat = GlueRun (sine (8.0, [=] (double t) { return std::fmod (t, 0.5) < 0.08 ? 2.0 : bed; }));
    for (double start = 4.0; start < 7.5; start += 0.5)
    {
        double least = 1e9, most = 0.0;
        for (auto i = (size_t) (start * rate); i < (size_t) ((start + 0.5) * rate); ++i)
        {
            least = std::min (least, beat.reductionDb (i));
            most = std::max (most, beat.reductionDb (i));
        }
        EXPECT_LT (most - least, 2.0) << "the beat at " << start << " s";
        EXPECT_GT (most, 4.0) << "the beat at " << start << " s";
    }
}

// The gain's steps are counted from the first sound after rest: the same sound is the same to the bit in blocks of any
// size, and after any length of silence.
TEST (MasterGlue, TheSoundDoesNotDependOnBlocksOrOnTheSilenceBefore)
{
    const auto hits = sine (2.0, [] (double t) { return std::fmod (t, 0.25) < 0.05 ? 3.0 : 0.2; });
    const auto reference = processInBlocks (hits, 512);

    for (const auto blockSize : { 1, 13, 64, 4096 })
        EXPECT_EQ (processInBlocks (hits, blockSize), reference) << blockSize;

    for (const size_t silence : { 1u, 7u, 1000u })
    {
        auto later = std::vector<float> (silence, 0.0f);
        later.insert (later.end(), hits.begin(), hits.end());
        const auto out = processInBlocks (later, 100);
        EXPECT_TRUE (std::equal (reference.begin(), reference.end(), out.begin() + (long) silence)) << silence;
    }
}
