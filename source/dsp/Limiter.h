#pragma once

#include "dsp/Effect.h"

#include <array>
#include <cstdint>
#include <vector>

// Look-ahead limiter for the stereo master that holds the true peak (between samples too) at its ceiling.
//
// Each input sample's peak is the largest of its own magnitude and the magnitudes a 4x interpolation finds on either
// side of it, on both channels; it asks for the gain that brings that peak to the ceiling. The gain is the lowest
// such request of the last 1.5 ms (hold), released over 80 ms, and averaged over the same 1.5 ms, so it has reached
// every request by the time its sample leaves the delay line, along a straight ramp. The interpolation needs 8
// samples ahead, so the output lags the input by those and the 1.5 ms; that is the latency the processor reports.
class Limiter : public Effect
{
public:
    static constexpr int interpolationReach = 8; // samples the interpolation looks ahead (and back)
    using InterpolationTaps = std::array<std::array<float, 2 * interpolationReach>, 3>;

    Limiter() noexcept;

    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    void setThreshold (float newThreshold) noexcept { threshold = newThreshold; }

    void process (juce::AudioBuffer<float>& buffer) override;

    // For numSamples of +0 in: when the limiter is at rest (or unprepared), moves on exactly as process would, whose
    // output is then the same +0s, and returns true; otherwise returns false and changes nothing.
    bool passSilence (int numSamples) noexcept;

    // Samples the output lags the input; the processor reports it as its latency.
    int getLookahead() const noexcept { return lookahead; }
    // Samples over which the gain ramps down ahead of a peak (and holds after it).
    int getRampLength() const noexcept { return rampLength; }
    float getThreshold() const noexcept { return threshold; }
    float getGain() const noexcept { return gain; }
    // The lowest gain applied during the last process call (or the gain it rested at), for a gain-reduction meter.
    float getLowestGain() const noexcept { return lowestGain; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }

    // Whether the interpolation may use eight-wide registers where the processor has them (it does by default); the
    // output is the same to the bit either way.
    void useWideInterpolation (bool wide) noexcept;

    // The taps that give the values a quarter, half and three quarters of the way from x[n] to x[n + 1], applied to
    // x[n - 7] .. x[n + 8].
    static const InterpolationTaps& interpolationTaps() noexcept;

private:
    static constexpr int maxChunk = 64;

    // At most min (maxChunk, lookahead) samples, in place; right is nullptr for mono.
    void processChunk (float* left, float* right, int n) noexcept;
    // n requests through the hold, the release and the ramp average, each giving the gain of its sample.
    void updateGains (const float* requests, float* gains, int n) noexcept;
    bool isSteady() const noexcept;
    bool isAtRest() const noexcept;

    bool wideInterpolation = false;
    double sampleRate = 44100.0;
    float threshold = 1.0f;        // ceiling of the output's true peak
    float releaseTimeMs = 80.0f;
    int32_t rampLength = 66;       // 1.5 ms, never less than one sample
    int32_t lookahead = 65 + interpolationReach;
    std::vector<float> delayLeft;  // lookahead samples after prepare; empty means pass-through
    std::vector<float> delayRight;
    int32_t writePosition = 0;     // oldest sample: read, then overwritten

    // The newest 2 x reach - 1 input samples of each channel, oldest first: the window of the next sample without it.
    std::array<float, 2 * interpolationReach - 1> historyLeft {};
    std::array<float, 2 * interpolationReach - 1> historyRight {};
    float previousIntervalPeak = 0.0f; // true peak between the sample being judged and the one before it
    int32_t quietRun = 0;              // inputs in a row too quiet to be interpolated past the ceiling

    // Hold: the lowest request of the last rampLength, as the lower of two running minima over blocks of that
    // length, one from the start of the current block and one from each place to the end of the block before
    // (requests of 1 or more, and anything unordered, count as 1). Ties keep the later request.
    std::vector<float> holdBlock;    // the current block's requests so far
    std::vector<float> holdSuffix;   // minimum of the previous block from each place on; a 1 past its end
    int32_t holdOffset = 0;          // place of the next request in the current block
    float holdPrefix = 1.0f;         // minimum of the current block so far
    bool holdClean = true;           // no request below 1 since the minima were last set to 1
    int32_t lowAge = 0;              // requests since the last one below 1, up to rampLength

    float released = 1.0f;         // the held request, released towards 1 over 80 ms
    float releaseCoefficient = 0.001f;
    std::vector<float> rampValues; // the last rampLength released values, averaged into the gain
    double rampSum = 0.0;          // their sum; exact, since they are floats in a narrow range
    int32_t rampPosition = 0;
    int32_t steadyRun = 1;         // the last values written to the ramp that equal released, up to rampLength
    float gain = 1.0f;             // applied to the sample leaving the delay line
    float lowestGain = 1.0f;       // lowest gain of the last process call
    int32_t silentRun = 0;         // +0 pairs in a row, up to what the delay and interpolation hold
};
