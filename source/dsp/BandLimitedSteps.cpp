#include "dsp/BandLimitedSteps.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr int taps = 2 * BandLimitedSteps::latency;
constexpr int segments = 16; // pieces of the sample interval a jump can fall in, one cubic each

// Zeroth-order modified Bessel function, for the Kaiser window.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// For every segment of the interval and every tap, the cubic in u (0..1 across the segment) that gives the correction
// at that tap for a jump at that place: the band-limited unit step minus the ideal one, taken at the tap's distance
// from the jump. Each cubic matches the correction and its slope at both ends of its segment.
struct Table
{
    float coefficients[segments][4][taps];

    // cutoff in cycles per sample
    Table (double cutoff, double kaiserBeta)
    {
        // The windowed sinc and its running integral on a fine grid over the 32 samples it spans.
        constexpr int perSample = 1024;
        constexpr int halfSpan = BandLimitedSteps::latency;
        const int points = 2 * halfSpan * perSample + 1;
        std::vector<double> kernel ((size_t) points), step ((size_t) points);

        for (int i = 0; i < points; ++i)
        {
            const double t = (double) (i - halfSpan * perSample) / perSample;
            const double x = 2.0 * cutoff * t;
            const double sinc = x == 0.0 ? 1.0 : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
            const double r = t / halfSpan;
            const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kaiserBeta);
            kernel[(size_t) i] = 2.0 * cutoff * sinc * window;
        }

        step[0] = 0.0;
        for (int i = 1; i < points; ++i)
            step[(size_t) i] = step[(size_t) i - 1] + 0.5 * (kernel[(size_t) i - 1] + kernel[(size_t) i]) / perSample;

        const double total = step[(size_t) points - 1];
        const auto at = [&] (const std::vector<double>& curve, double t)
        {
            const double x = (t + halfSpan) * perSample;
            const int i = std::clamp ((int) std::floor (x), 0, points - 2);
            const double f = x - i;
            return (curve[(size_t) i] * (1.0 - f) + curve[(size_t) i + 1] * f) / total;
        };

        // Tap j (j = 0 is the sample taken last) sits at j - 15 samples from it; a jump at `fraction` lies
        // fraction samples after it, so the tap is at t = j - 15 - fraction from the jump.
        for (int s = 0; s < segments; ++s)
        {
            const double f0 = (double) s / segments, f1 = (double) (s + 1) / segments;

            for (int j = 0; j < taps; ++j)
            {
                const double offset = j - (BandLimitedSteps::latency - 1);
                // After the jump for every fraction in the segment (tap 16 on) or before it (tap 15 and below).
                const double ideal = offset >= 1.0 ? 1.0 : 0.0;
                const double v0 = at (step, offset - f0) - ideal, v1 = at (step, offset - f1) - ideal;
                // d/du of step(offset - fraction) with fraction = f0 + u / segments.
                const double d0 = -at (kernel, offset - f0) / segments, d1 = -at (kernel, offset - f1) / segments;

                coefficients[s][0][j] = (float) v0;
                coefficients[s][1][j] = (float) d0;
                coefficients[s][2][j] = (float) (3.0 * (v1 - v0) - 2.0 * d0 - d1);
                coefficients[s][3][j] = (float) (2.0 * (v0 - v1) + d0 + d1);
            }
        }
    }
};

// Built once when the program starts, never on the audio thread.
const Table guarded { 0.42, 9.0 };
const Table open { 0.47, 7.0 };
} // namespace

BandLimitedSteps::BandLimitedSteps (Shape shape) noexcept
    : table (&(shape == Shape::Open ? open : guarded).coefficients[0][0][0])
{
}

void BandLimitedSteps::reset (float value) noexcept
{
    line.fill (0.0f);
    position = latency;
    // The next `latency` outputs are the held value: the slots up to the one taken last.
    std::fill (line.begin() + 1, line.begin() + latency + 1, value);
}

void BandLimitedSteps::addStep (float fraction, float height) noexcept
{
    const float x = std::clamp (fraction, 0.0f, 1.0f) * (float) segments;
    const int s = std::min ((int) x, segments - 1);
    const float u = x - (float) s;
    const float* c = table + s * 4 * taps;
    float* slots = line.data() + (position - (latency - 1));

    for (int j = 0; j < taps; ++j)
    {
        const float correction = ((c[3 * taps + j] * u + c[2 * taps + j]) * u + c[taps + j]) * u + c[j];
        slots[j] += height * correction;
    }
}
