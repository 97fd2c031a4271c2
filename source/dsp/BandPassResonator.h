#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

// The drums' two-state resonator, H(s) = w s / (s^2 + w s + q w^2) with w = 2 pi x centre: a band-pass peaking at
// 0 dB at sqrt(q) x centre, broad (overdamped) for q under 1/4. It is solved without a unit delay and prewarped at
// that peak, so it is the same resonator at every sample rate and stable at any of them.
class BandPassResonator
{
public:
    // Per hit or tuning, not per sample: one tangent and one division.
    void setUp (float centre, float q, double sampleRate) noexcept
    {
        // Most hits ask for the same filter as the last one.
        if (centre == setCentre && q == setQ && sampleRate == setRate)
            return;
        setCentre = centre;
        setQ = q;
        setRate = sampleRate;

        const auto peak = std::sqrt (q) * centre;
        const auto nyquistGuard = 0.49 * sampleRate; // a tuning past half the rate stops just under it
        g = static_cast<float> (std::tan (std::numbers::pi * std::min ((double) peak, nyquistGuard) / sampleRate));
        damping = 1.0f / std::sqrt (q); // 2R of the state-variable form
        gain = damping;
        solve = 1.0f / (1.0f + damping * g + g * g);
    }

    void reset() noexcept { band = low = 0.0f; }

    float process (float x) noexcept
    {
        const auto high = (x - (damping + g) * band - low) * solve;
        const auto v = g * high;
        const auto bandOut = v + band;
        band = bandOut + v;
        const auto w = g * bandOut;
        const auto lowOut = w + low;
        low = lowOut + w;
        return bandOut * gain;
    }

    // For running several resonators side by side (ResonatorLanes): process() is, per sample,
    //   high = (x - dampingPlusG * band - low) * solve, v = g * high, out = v + band, band = out + v,
    //   w = g * out, low = (w + low) + w, returning out * gain.
    struct Coefficients
    {
        float g, dampingPlusG, solve, gain;
    };
    Coefficients coefficients() const noexcept { return { g, damping + g, solve, gain }; }
    float bandState() const noexcept { return band; }
    float lowState() const noexcept { return low; }
    void setState (float newBand, float newLow) noexcept
    {
        band = newBand;
        low = newLow;
    }

private:
    float g = 0.0f;
    float damping = 2.0f;
    float gain = 2.0f;
    float solve = 1.0f;
    float setCentre = 0.0f, setQ = 0.0f; // what the coefficients were worked out for
    double setRate = 0.0;
    float band = 0.0f; // integrator memories
    float low = 0.0f;
};
