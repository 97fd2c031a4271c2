#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

// The drums' two-state resonator, H(s) = w s / (s^2 + w s + q w^2) with w = 2 pi x centre: a band-pass peaking at
// 0 dB at sqrt(q) x centre, broad (overdamped) for q under 1/4. Its poles are the analog ones moved over exactly, and
// its zeros are placed so that it matches the analog response at zero, at the peak and at half the rate: a
// band-pass made the usual way (bilinear) closes up towards half the rate, which left the top octave of everything
// played through it weaker at 44.1 kHz than at 96. This one stays within a dB of the analog response up to 18 kHz
// at 44.1 kHz, and within a tenth at 96. It is worked as a state-variable filter without a unit delay, its output a
// mix of the band and the high-pass outputs; stable at any rate.
class BandPassResonator
{
public:
    // Per hit or tuning, not per sample: a few exponentials and square roots, in double.
    void setUp (float centre, float q, double sampleRate) noexcept
    {
        // Most hits ask for the same filter as the last one.
        if (centre == setCentre && q == setQ && sampleRate == setRate)
            return;
        setCentre = centre;
        setQ = q;
        setRate = sampleRate;

        const auto quality = std::sqrt (std::max (1.0e-6, (double) q));
        const auto nyquistGuard = 0.49 * sampleRate; // a tuning past half the rate stops just under it
        const auto peak = std::clamp (quality * (double) centre, 1.0, nyquistGuard);
        const auto w0 = 2.0 * std::numbers::pi * peak / sampleRate;
        const auto zeta = 0.5 / quality;

        // The analog poles, moved over by the exponential.
        const auto decay = std::exp (-zeta * w0);
        const auto a1 = zeta <= 1.0 ? -2.0 * decay * std::cos (std::sqrt (1.0 - zeta * zeta) * w0)
                                    : -2.0 * decay * std::cosh (std::sqrt (zeta * zeta - 1.0) * w0);
        const auto a2 = decay * decay;

        // The zeros that match the analog magnitude at zero, at the peak and at half the rate.
        const auto A0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
        const auto A1 = (1.0 - a1 + a2) * (1.0 - a1 + a2);
        const auto A2 = -4.0 * a2;
        const auto phi1 = std::sin (0.5 * w0) * std::sin (0.5 * w0);
        const auto phi0 = 1.0 - phi1;
        const auto phi2 = 4.0 * phi0 * phi1;
        const auto R1 = (A0 * phi0 + A1 * phi1 + A2 * phi2) * quality * quality;
        const auto R2 = (-A0 + A1 + 4.0 * (phi0 - phi1) * A2) * quality * quality;
        const auto B2 = (R1 - R2 * phi1) / (4.0 * phi1 * phi1);
        const auto B1 = R2 + 4.0 * (phi1 - phi0) * B2;
        const auto b1 = -0.5 * std::sqrt (std::max (0.0, B1));
        const auto b0 = 0.5 * (std::sqrt (std::max (0.0, B2 + b1 * b1)) - b1);
        const auto b2 = -b0 - b1;

        // The same poles as a state-variable filter, and the zeros as a mix of its outputs; the 1 / quality
        // brings the peak to 0 dB.
        const auto G = std::sqrt ((1.0 + a1 + a2) / (1.0 - a1 + a2));
        const auto k = 2.0 * (1.0 - a2) / ((1.0 - a1 + a2) * G);
        const auto d0 = 1.0 + G * k + G * G;
        g = static_cast<float> (G);
        damping = static_cast<float> (k);
        solve = static_cast<float> (1.0 / d0);
        gain = static_cast<float> ((b0 - b2) * d0 / (2.0 * G) / quality);
        highGain = static_cast<float> ((b0 - b1 + b2) * d0 / 4.0 / quality);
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
        return bandOut * gain + high * highGain;
    }

    // For running several resonators side by side (ResonatorLanes): process() is, per sample,
    //   high = (x - dampingPlusG * band - low) * solve, v = g * high, out = v + band, band = out + v,
    //   w = g * out, low = (w + low) + w, returning out * gain + high * highGain.
    struct Coefficients
    {
        float g, dampingPlusG, solve, gain, highGain;
    };
    Coefficients coefficients() const noexcept { return { g, damping + g, solve, gain, highGain }; }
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
    float highGain = 0.0f;
    float solve = 1.0f;
    float setCentre = 0.0f, setQ = 0.0f; // what the coefficients were worked out for
    double setRate = 0.0;
    float band = 0.0f; // integrator memories
    float low = 0.0f;
};
