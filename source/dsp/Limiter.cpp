#include "dsp/Limiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ONDREL_LIMITER_WIDE 1
#include <immintrin.h>
#endif

namespace
{
// Exactly +0: the only input that leaves a resting limiter as it is, bit for bit.
bool isPositiveZero (float x) noexcept { return std::bit_cast<uint32_t> (x) == 0; }

bool allPositiveZero (const float* samples, int numSamples) noexcept
{
    return std::all_of (samples, samples + numSamples, isPositiveZero);
}

constexpr int reach = Limiter::interpolationReach;
constexpr int windowLength = 2 * reach;

// Kaiser-windowed sinc, beta 4, each phase summing to 1: within 2 % of the true value up to 0.42 x the rate.
Limiter::InterpolationTaps makeInterpolationTaps()
{
    const auto besselI0 = [] (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 30; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };

    Limiter::InterpolationTaps taps {};
    for (int p = 0; p < 3; ++p)
    {
        const double fraction = 0.25 * (p + 1);
        double sum = 0.0;
        std::array<double, windowLength> h {};
        for (int i = 0; i < windowLength; ++i)
        {
            const double t = fraction - (i - (reach - 1));
            const double sinc = std::sin (std::numbers::pi * t) / (std::numbers::pi * t);
            const double r = t / (reach + 0.5);
            h[(size_t) i] = sinc * besselI0 (4.0 * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (4.0);
            sum += h[(size_t) i];
        }
        for (int i = 0; i < windowLength; ++i)
            taps[(size_t) p][(size_t) i] = (float) (h[(size_t) i] / sum);
    }
    return taps;
}

// Built once when the program starts, never on the audio thread.
const Limiter::InterpolationTaps taps = makeInterpolationTaps();

// No interpolated value can exceed the largest input in the window times this (each phase's absolute tap sum).
float largestTapSum()
{
    float largest = 0.0f;
    for (const auto& phase : taps)
    {
        float sum = 0.0f;
        for (auto t : phase)
            sum += std::abs (t);
        largest = std::max (largest, sum);
    }
    return largest;
}

const float tapSum = largestTapSum();

// Each tap repeated across four lanes, phase by phase: the lanes hold four consecutive judged samples, so every step
// of the interpolation is one four-wide multiply-add per phase and channel, six sums running side by side.
struct TapLanes
{
    alignas (16) float values[3][windowLength][4];

    TapLanes()
    {
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < windowLength; ++i)
                for (int lane = 0; lane < 4; ++lane)
                    values[p][i][lane] = taps[(size_t) p][(size_t) i];
    }
};

const TapLanes tapLanes;

// The true peak after each of `lanes` consecutive judged samples, the one whose window starts at windowLeft[s] and
// windowRight[s] going to peaks[s]: the largest magnitude of the values a quarter, half and three quarters of the way
// to the next sample, on both channels. Each value is summed tap by tap in order from +0, as a plain loop would.
constexpr int narrowLanes = 4;

#if defined(__SSE2__)
void truePeaksNarrow (const float* windowLeft, const float* windowRight, float* peaks) noexcept
{
    __m128 left[3], right[3];
    for (int p = 0; p < 3; ++p)
        left[p] = right[p] = _mm_setzero_ps();
    for (int i = 0; i < windowLength; ++i)
    {
        const auto wl = _mm_loadu_ps (windowLeft + i);
        const auto wr = _mm_loadu_ps (windowRight + i);
        for (int p = 0; p < 3; ++p)
        {
            const auto t = _mm_load_ps (tapLanes.values[p][i]);
            left[p] = _mm_add_ps (left[p], _mm_mul_ps (t, wl));
            right[p] = _mm_add_ps (right[p], _mm_mul_ps (t, wr));
        }
    }

    // max (x, peak) keeps peak unless x is larger, as std::max ({ peak, ... }) does.
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    auto peak = _mm_setzero_ps();
    for (int p = 0; p < 3; ++p)
    {
        peak = _mm_max_ps (_mm_and_ps (left[p], magnitude), peak);
        peak = _mm_max_ps (_mm_and_ps (right[p], magnitude), peak);
    }
    _mm_storeu_ps (peaks, peak);
}
#else
void truePeaksNarrow (const float* windowLeft, const float* windowRight, float* peaks) noexcept
{
    for (int s = 0; s < narrowLanes; ++s)
    {
        float peak = 0.0f;
        for (int p = 0; p < 3; ++p)
        {
            float left = 0.0f, right = 0.0f;
            for (int i = 0; i < windowLength; ++i)
            {
                left += tapLanes.values[p][i][0] * windowLeft[s + i];
                right += tapLanes.values[p][i][0] * windowRight[s + i];
            }
            peak = std::max ({ peak, std::abs (left), std::abs (right) });
        }
        peaks[s] = peak;
    }
}
#endif

#if ONDREL_LIMITER_WIDE
// The same for eight samples, on processors that have eight-wide registers; the same operations in the same order
// per value (multiply, then add: never fused), so the same bits.
constexpr int wideLanes = 8;

__attribute__ ((target ("avx2"))) void truePeaksWide (const float* windowLeft, const float* windowRight, float* peaks) noexcept
{
    __m256 left[3], right[3];
    for (int p = 0; p < 3; ++p)
        left[p] = right[p] = _mm256_setzero_ps();
    for (int i = 0; i < windowLength; ++i)
    {
        const auto wl = _mm256_loadu_ps (windowLeft + i);
        const auto wr = _mm256_loadu_ps (windowRight + i);
        for (int p = 0; p < 3; ++p)
        {
            const auto t = _mm256_broadcast_ss (&tapLanes.values[p][i][0]);
            left[p] = _mm256_add_ps (left[p], _mm256_mul_ps (t, wl));
            right[p] = _mm256_add_ps (right[p], _mm256_mul_ps (t, wr));
        }
    }

    const auto magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    auto peak = _mm256_setzero_ps();
    for (int p = 0; p < 3; ++p)
    {
        peak = _mm256_max_ps (_mm256_and_ps (left[p], magnitude), peak);
        peak = _mm256_max_ps (_mm256_and_ps (right[p], magnitude), peak);
    }
    _mm256_storeu_ps (peaks, peak);
}

bool hasWideRegisters() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}
#else
constexpr int wideLanes = narrowLanes;

void truePeaksWide (const float* windowLeft, const float* windowRight, float* peaks) noexcept
{
    truePeaksNarrow (windowLeft, windowRight, peaks);
}

bool hasWideRegisters() noexcept { return false; }
#endif

const bool wideRegisters = hasWideRegisters();

// -0.05 dB.
constexpr float headroom = 0.99426f;
} // namespace

const Limiter::InterpolationTaps& Limiter::interpolationTaps() noexcept { return taps; }

Limiter::Limiter() noexcept : wideInterpolation (wideRegisters) {}

void Limiter::useWideInterpolation (bool wide) noexcept { wideInterpolation = wide && wideRegisters; }

void Limiter::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // 1.5 ms, but never less than one sample at very low rates.
    rampLength = std::max (1, static_cast<int32_t> (sampleRate * 0.0015));
    lookahead = rampLength - 1 + reach;
    delayLeft.assign (static_cast<size_t> (lookahead), 0.0f);
    delayRight.assign (static_cast<size_t> (lookahead), 0.0f);
    holdBlock.assign (static_cast<size_t> (rampLength), 1.0f);
    holdSuffix.assign (static_cast<size_t> (rampLength + 1), 1.0f);
    rampValues.assign (static_cast<size_t> (rampLength), 1.0f);
    releaseCoefficient = 1.0f - std::exp (-1.0f / ((releaseTimeMs * 0.001f) * static_cast<float> (sampleRate)));
    reset();
}

void Limiter::reset()
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    writePosition = 0;
    historyLeft.fill (0.0f);
    historyRight.fill (0.0f);
    previousIntervalPeak = 0.0f;
    quietRun = windowLength;
    std::fill (holdSuffix.begin(), holdSuffix.end(), 1.0f);
    holdOffset = 0;
    holdPrefix = 1.0f;
    holdClean = true;
    lowAge = rampLength;
    released = 1.0f;
    std::fill (rampValues.begin(), rampValues.end(), 1.0f);
    rampSum = static_cast<double> (rampLength);
    rampPosition = 0;
    steadyRun = rampLength;
    gain = 1.0f;
    lowestGain = 1.0f;
    silentRun = lookahead + windowLength;
}

bool Limiter::isAtRest() const noexcept
{
    // Nothing but +0 in the delay and the interpolation window, no request below 1 waiting, and a release that one
    // more step would not move and that has filled the whole ramp: silence in gives the same silence out.
    return silentRun >= lookahead + windowLength && threshold > 0.0f && lowAge >= rampLength
        && std::bit_cast<uint32_t> ((1.0f - released) * releaseCoefficient + released) == std::bit_cast<uint32_t> (released)
        && rampSum == static_cast<double> (released) * rampLength && released <= 1.0f;
}

void Limiter::updateGains (const float* requests, float* gains, int n) noexcept
{
    alignas (16) float releasedValues[maxChunk];
    alignas (16) double sums[maxChunk];

    // Hold: the lowest request of the ramp's length. Then the release, which falls at once and rises over 80 ms.
    // Kept in locals, so the stores to the blocks leave them in registers.
    const auto length = rampLength;
    auto* block = holdBlock.data();
    auto* suffix = holdSuffix.data();
    if (lowAge >= length && ! holdClean)
    {
        // Every held request is 1: the blocks may start afresh here.
        std::fill_n (suffix, length + 1, 1.0f);
        holdOffset = 0;
        holdClean = true;
    }
    auto offset = holdOffset;
    auto prefix = holdPrefix;
    auto value = released;
    const auto coefficient = releaseCoefficient;

    for (int i = 0; i < n; ++i)
    {
        const auto request = requests[i] < 1.0f ? requests[i] : 1.0f;
        block[offset] = request;
        prefix = offset == 0 || ! (prefix < request) ? request : prefix;
        const auto earlier = suffix[offset + 1];
        const auto held = earlier < prefix ? earlier : prefix;
        if (++offset == length)
        {
            for (int k = length - 1; k >= 0; --k)
                suffix[k] = block[k] < suffix[k + 1] ? block[k] : suffix[k + 1];
            offset = 0;
        }

        value = held < value ? held : (held - value) * coefficient + value;
        releasedValues[i] = value;
    }

    int lastLow = n - 1;
    while (lastLow >= 0 && ! (requests[lastLow] < 1.0f))
        --lastLow;

    // The run of unchanged released values goes on from before the chunk, or starts at its last change.
    int lastChange = n - 1;
    while (lastChange >= 0
           && std::bit_cast<uint32_t> (releasedValues[lastChange]) == std::bit_cast<uint32_t> (lastChange > 0 ? releasedValues[lastChange - 1] : released))
        --lastChange;
    steadyRun = lastChange < 0 ? std::min (steadyRun + n, length) : std::min (n - lastChange, length);

    holdOffset = offset;
    holdPrefix = prefix;
    if (lastLow >= 0)
    {
        holdClean = false;
        lowAge = std::min (n - 1 - lastLow, length);
    }
    else
    {
        lowAge = std::min (lowAge + n, length);
    }
    released = value;

    // The average of the ramp's length turns each fall into a straight ramp that is complete when the peak leaves
    // the delay line.
    auto* ramp = rampValues.data();
    auto sum = rampSum;
    auto position = rampPosition;
    for (int i = 0; i < n; ++i)
    {
        sum += static_cast<double> (releasedValues[i]) - static_cast<double> (ramp[position]);
        ramp[position] = releasedValues[i];
        if (++position == length)
            position = 0;
        sums[i] = sum;
    }
    rampSum = sum;
    rampPosition = position;

    const auto divisor = static_cast<double> (length);
    auto lowest = lowestGain;
    for (int i = 0; i < n; ++i)
    {
        gains[i] = static_cast<float> (sums[i] / divisor);
        lowest = std::min (lowest, gains[i]);
    }
    gain = gains[n - 1];
    lowestGain = lowest;
}

bool Limiter::isSteady() const noexcept
{
    // The whole ramp holds the released value, no request waits and a request of 1 would not move the release: each
    // further request of 1 leaves every value as it is and only moves the counts on.
    return lowAge >= rampLength && steadyRun >= rampLength && released <= 1.0f
        && std::bit_cast<uint32_t> ((1.0f - released) * releaseCoefficient + released) == std::bit_cast<uint32_t> (released);
}

void Limiter::processChunk (float* left, float* right, int n) noexcept
{
    // Stage by stage over the chunk, each stage doing per sample what the plain loop does, in its order. The windows
    // have room for a last group of lanes that runs past the chunk; what it finds there is never used.
    constexpr int pad = wideLanes;
    alignas (16) float windowLeft[maxChunk + windowLength - 1 + pad], windowRight[maxChunk + windowLength - 1 + pad];
    alignas (16) float requests[maxChunk], gains[maxChunk], delayedLeft[maxChunk], delayedRight[maxChunk];
    alignas (16) float interpolated[maxChunk + pad];
    alignas (16) int32_t loud[maxChunk]; // all bits set or none, a mask for the vector code

    // The input behind the last windowLength - 1 samples before it: sample i's window is [i, i + windowLength).
    std::copy (historyLeft.begin(), historyLeft.end(), windowLeft);
    std::copy (historyRight.begin(), historyRight.end(), windowRight);
    std::copy_n (left, n, windowLeft + windowLength - 1);
    std::copy_n (right != nullptr ? right : left, n, windowRight + windowLength - 1);
    std::fill_n (windowLeft + windowLength - 1 + n, pad, 0.0f);
    std::fill_n (windowRight + windowLength - 1 + n, pad, 0.0f);
    std::copy_n (windowLeft + n, windowLength - 1, historyLeft.begin());
    std::copy_n (windowRight + n, windowLength - 1, historyRight.begin());

    // Only while some input in the window is loud enough could an interpolated value pass the ceiling.
    const auto aim = threshold * headroom;
    for (int i = 0; i < n; ++i)
    {
        const auto xl = windowLeft[windowLength - 1 + i];
        const auto xr = windowRight[windowLength - 1 + i];
        quietRun = std::max (std::abs (xl), std::abs (xr)) * tapSum > aim ? 0 : std::min (quietRun + 1, windowLength);
        loud[i] = quietRun < windowLength ? -1 : 0;
    }

    // The interpolation, a group of consecutive samples at a time, for every group where it counts.
    const auto lanes = wideInterpolation ? wideLanes : narrowLanes;
    for (int g = 0; g < n; g += lanes)
    {
        if (std::any_of (loud + g, loud + std::min (n, g + lanes), [] (int32_t mask) { return mask != 0; }))
            (wideInterpolation ? truePeaksWide : truePeaksNarrow) (windowLeft + g, windowRight + g, interpolated + g);
        else
            std::fill_n (interpolated + g, lanes, 0.0f); // never used, but never uninitialised either
    }

    // The true peak after each judged sample (the one before the chunk leads), then the true peak around each, and
    // the gain it asks for. A 4x estimate can fall short of the true peak by what lies between its points: 0.05 dB for
    // a peak at 7 kHz. The gain aims that much under the ceiling, so the guard below has nothing left to cut.
    alignas (16) float afters[maxChunk + 1];
    afters[0] = previousIntervalPeak;
    const auto after = [&] (int i)
    {
        const auto judged = std::max (std::abs (windowLeft[reach - 1 + i]), std::abs (windowRight[reach - 1 + i]));
        return loud[i] != 0 ? std::max (judged, interpolated[i]) : judged;
    };

    int at = 0;
#if defined(__SSE2__)
    // Four at a time, the peak before each taken from registers rather than read back from what was just stored:
    // a short chunk would wait for those stores. A quotient where the peak is under the aim is worked out and
    // thrown away. _mm_max_ps (a, b) gives b unless a is larger, as std::max (b, a) does.
    const auto signBit = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto aimLanes = _mm_set1_ps (aim);
    const auto one = _mm_set1_ps (1.0f);
    auto previous = _mm_set1_ps (previousIntervalPeak); // lane 3: the peak after the sample before
    for (; at + 4 <= n; at += 4)
    {
        const auto judgedLeft = _mm_and_ps (_mm_loadu_ps (windowLeft + reach - 1 + at), signBit);
        const auto judgedRight = _mm_and_ps (_mm_loadu_ps (windowRight + reach - 1 + at), signBit);
        const auto judged = _mm_max_ps (judgedRight, judgedLeft);
        const auto isLoud = _mm_castsi128_ps (_mm_load_si128 (reinterpret_cast<const __m128i*> (loud + at)));
        const auto withInterpolated = _mm_max_ps (_mm_loadu_ps (interpolated + at), judged);
        const auto afterLanes = _mm_or_ps (_mm_and_ps (isLoud, withInterpolated), _mm_andnot_ps (isLoud, judged));
        _mm_storeu_ps (afters + at + 1, afterLanes);

        // (previous[3], after[0], after[1], after[2]): the peak before each of the four.
        const auto edge = _mm_shuffle_ps (previous, afterLanes, _MM_SHUFFLE (0, 0, 3, 3));
        const auto beforeLanes = _mm_shuffle_ps (edge, afterLanes, _MM_SHUFFLE (2, 1, 2, 0));
        previous = afterLanes;

        const auto peak = _mm_max_ps (afterLanes, beforeLanes);
        const auto over = _mm_cmpgt_ps (peak, aimLanes);
        const auto quotient = _mm_div_ps (aimLanes, peak);
        _mm_store_ps (requests + at, _mm_or_ps (_mm_and_ps (over, quotient), _mm_andnot_ps (over, one)));
    }
#endif
    for (; at < n; ++at)
    {
        afters[at + 1] = after (at);
        const auto peak = std::max (afters[at], afters[at + 1]);
        requests[at] = peak > aim ? aim / peak : 1.0f;
    }
    previousIntervalPeak = afters[n];

    if (isSteady() && std::all_of (requests, requests + n, [] (float r) { return r == 1.0f; }))
    {
        // A steady gain that requests of 1 leave alone: only the counts move on.
        std::fill_n (gains, n, gain);
        rampPosition += n;
        while (rampPosition >= rampLength)
            rampPosition -= rampLength;
    }
    else
    {
        updateGains (requests, gains, n);
    }

    // The delay line: a chunk is never longer than it, so every sample read here was written before the chunk.
    const auto first = std::min (n, lookahead - writePosition);
    std::copy_n (delayLeft.data() + writePosition, first, delayedLeft);
    std::copy_n (delayRight.data() + writePosition, first, delayedRight);
    std::copy_n (delayLeft.data(), n - first, delayedLeft + first);
    std::copy_n (delayRight.data(), n - first, delayedRight + first);
    std::copy_n (windowLeft + windowLength - 1, first, delayLeft.data() + writePosition);
    std::copy_n (windowRight + windowLength - 1, first, delayRight.data() + writePosition);
    std::copy_n (windowLeft + windowLength - 1 + first, n - first, delayLeft.data());
    std::copy_n (windowRight + windowLength - 1 + first, n - first, delayRight.data());
    writePosition += n;
    if (writePosition >= lookahead)
        writePosition -= lookahead;

    // Pairs of +0 in a row, counted up to what the delay and the interpolation hold.
    int lastSound = -1;
    for (int i = 0; i < n; ++i)
        if (! isPositiveZero (windowLeft[windowLength - 1 + i]) || ! isPositiveZero (windowRight[windowLength - 1 + i]))
            lastSound = i;
    const auto silentCap = lookahead + windowLength;
    silentRun = lastSound < 0 ? std::min (silentRun + n, silentCap) : std::min (n - 1 - lastSound, silentCap);

    // A last guard; the gain has already brought every sample under the ceiling.
    for (int i = 0; i < n; ++i)
        left[i] = std::min (std::max (gains[i] * delayedLeft[i], -threshold), threshold);
    if (right != nullptr)
        for (int i = 0; i < n; ++i)
            right[i] = std::min (std::max (gains[i] * delayedRight[i], -threshold), threshold);
}

bool Limiter::passSilence (int) noexcept
{
    // At rest nothing counts the samples that pass: silence leaves every store as it is.
    if (! (delayLeft.empty() || isAtRest()))
        return false;
    lowestGain = gain;
    return true;
}

void Limiter::process (juce::AudioBuffer<float>& buffer)
{
    if (delayLeft.empty() || buffer.getNumChannels() < 1)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto numSamples = buffer.getNumSamples();
    lowestGain = gain;

    if (isAtRest() && allPositiveZero (left, numSamples) && (right == nullptr || allPositiveZero (right, numSamples)))
    {
        // Every store holds +0 or the settled gain; no request below 1 is held, so where the hold's blocks begin
        // does not matter.
        return;
    }

    const auto chunk = std::min (maxChunk, lookahead);
    for (int offset = 0; offset < numSamples; offset += chunk)
        processChunk (left + offset, right != nullptr ? right + offset : nullptr, std::min (chunk, numSamples - offset));
}
