/*
 * Carries meter levels from the audio thread to the window without locks. measure finds each
 * strip's post-fader peak and sum of squares from its track buffer, the master's from the two
 * output channels, and the glue and limiter gains, and passes them to add and addGain, which fold
 * them into atomics. take and takeLowestGain empty those atomics with exchange, so each reading
 * holds what was added since the previous take. The three compare-exchange helpers let a value
 * only rise, only fall or only grow while the audio thread writes it.
 */
#include "engine/LevelMeters.h"

#include <algorithm>
#include <cmath>

namespace
{
// Raises an atomic to at least value; the window only ever lowers it by emptying it.
void raiseTo (std::atomic<float>& target, float value) noexcept
{
    auto current = target.load (std::memory_order_relaxed);
    while (value > current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

// The mirror of raiseTo, for gains: keeps the lowest value seen until takeLowestGain puts it back
// to 1.
void lowerTo (std::atomic<float>& target, float value) noexcept
{
    auto current = target.load (std::memory_order_relaxed);
    while (value < current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

// A failed exchange reloads current, so the sum is retried on the latest value and no block's
// share is dropped.
void accumulate (std::atomic<float>& target, float value) noexcept
{
    auto current = target.load (std::memory_order_relaxed);
    while (! target.compare_exchange_weak (current, current + value, std::memory_order_relaxed))
    {
    }
}

struct Level
{
    float peak = 0.0f;
    float sumOfSquares = 0.0f;
};

// The sum of squares is not divided here; take divides it by the samples counted. Samples 0.5 and
// -0.8 give peak 0.8 and sum 0.89.
Level levelOf (const float* samples, int numSamples) noexcept
{
    Level level;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        level.peak = std::max (level.peak, std::abs (x));
        level.sumOfSquares += x * x;
    }
    return level;
}
} // namespace

void LevelMeters::measure (const Mixer& mixer, const Mixer::Tracks& tracks, const juce::AudioBuffer<float>& output,
                           int numSamples) noexcept
{
    numSamples = std::min (numSamples, output.getNumSamples());
    if (numSamples <= 0 || output.getNumChannels() < 2)
        return;

    // A soloed strip silences every unsoloed one, and mute beats solo. A silent strip still adds a
    // zero level with the block's samples, so its mean square falls.
    bool anySolo = false;
    for (int j = 0; j < numStrips; ++j)
        anySolo = anySolo || mixer.getStrip (j).solo;

    for (int j = 0; j < numStrips; ++j)
    {
        const auto& strip = mixer.getStrip (j);
        const auto audible = anySolo ? (strip.solo && ! strip.mute) : ! strip.mute;
        const auto* track = tracks.buffers[(size_t) j];
        Level level;

        // The fader's value at the end of the block stands for the block: it glides over 10 ms, which no eye sees.
        if (audible && track != nullptr)
        {
            level = levelOf (track, std::clamp (tracks.lengths[(size_t) j], 0, numSamples));
            const auto gain = std::abs (strip.gain.current);
            // The peak scales with the gain and the power with its square: at gain 0.5 a peak of
            // 0.8 reads 0.4 and a sum of 0.89 reads 0.2225.
            level.peak *= gain;
            level.sumOfSquares *= gain * gain;
        }
        add (j, level.peak, level.sumOfSquares, numSamples);
    }

    for (int side = 0; side < 2; ++side)
    {
        const auto level = levelOf (output.getReadPointer (side), numSamples);
        add (masterLeft + side, level.peak, level.sumOfSquares, numSamples);
    }

    addGain (Stage::glue, mixer.getGlue().getGain());
    addGain (Stage::limiter, mixer.getLimiter().getLowestGain());
}

void LevelMeters::add (int channel, float peak, float sumOfSquares, int numSamples) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return;

    auto& c = channels[(size_t) channel];
    // Not a number would stick to the meter until the window closes; it shows as full scale instead.
    raiseTo (c.peak, std::isfinite (peak) ? peak : 1.0f);
    accumulate (c.sumOfSquares, std::isfinite (sumOfSquares) ? sumOfSquares : 0.0f);
    c.samples.fetch_add (numSamples, std::memory_order_relaxed);
}

void LevelMeters::addGain (Stage stage, float lowestGain) noexcept
{
    // A stage's gain is kept within 0..1, and a gain that is not a number counts as no reduction.
    lowerTo (lowestGains[(size_t) stage], std::isfinite (lowestGain) ? std::clamp (lowestGain, 0.0f, 1.0f) : 1.0f);
    stageSeen[(size_t) stage].store (true, std::memory_order_relaxed);
}

LevelMeters::Reading LevelMeters::take (int channel) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return {};

    auto& c = channels[(size_t) channel];
    Reading reading;
    reading.peak = c.peak.exchange (0.0f, std::memory_order_relaxed);
    const auto sum = c.sumOfSquares.exchange (0.0f, std::memory_order_relaxed);
    reading.samples = c.samples.exchange (0, std::memory_order_relaxed);
    // A sum of 2.0 over 512 samples gives a mean square of about 0.0039; no samples give 0.
    reading.meanSquare = reading.samples > 0 ? std::max (0.0f, sum) / (float) reading.samples : 0.0f;
    return reading;
}

float LevelMeters::takeLowestGain (Stage stage) noexcept
{
    // stageSeen is left set, so hasStage stays true once the stage has run.
    return lowestGains[(size_t) stage].exchange (1.0f, std::memory_order_relaxed);
}
