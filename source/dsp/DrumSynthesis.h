#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

// Building blocks shared by the drum voices. Audio is single precision; phases and rates are double.

// A hit ends once its amplitude has fallen 96 dB under where it started: so far under its peak that stopping there is
// no click, whatever the voice, its level or the velocity.
inline constexpr float drumSilenceBelowStart = 1.58e-5f;

// The amplitude under which a hit that started at startAmplitude counts as silence. Never 0, so that a hit whose
// amplitude has run down to zero always ends.
inline float drumSilenceFor (float startAmplitude)
{
    const auto below = startAmplitude * drumSilenceBelowStart;
    return below > 1.0e-20f ? below : 1.0e-20f;
}

// What a voice's tone control does to its level, worked back out: u is the tone moved to -1..1 (0 at the middle),
// and the level it would have changed by is c1 u + c2 u^2 dB. The factor undoes that; exactly 1 at the middle.
inline float drumToneLevelGain (float tone, float c1, float c2)
{
    const auto u = (tone + tone) - 1.0f;
    return std::pow (10.0f, -(c1 * u + c2 * u * u) * 0.05f);
}

// Per-sample factor that takes an amplitude to 1% (e^-4.6) after the given number of samples. Never shorter than
// one sample, so a zero rate or decay cannot divide by zero.
inline float drumDecayMultiplier (float samples)
{
    return std::exp (-4.6f / std::max (1.0f, samples));
}

// The last argument of a setting's function and its value: a hit usually has the same tuning, decay and tone as the
// one before, and then the audio thread skips the exp, pow or tan. Matched by bits, so the value is always exactly
// what the function gives.
class DrumSettingCache
{
public:
    template <typename Function>
    float operator() (float argument, Function&& function)
    {
        const auto bits = std::bit_cast<std::uint32_t> (argument);
        if (! known || bits != argumentBits)
        {
            value = function (argument);
            argumentBits = bits;
            known = true;
        }
        return value;
    }

private:
    std::uint32_t argumentBits = 0;
    float value = 0.0f;
    bool known = false;
};

// Written with comparisons so that a NaN amount ends at the short end instead of poisoning the multipliers.
inline float clampDrumDecay (float amount)
{
    return amount >= 1.0f ? 1.0f : (amount > 0.01f ? amount : 0.01f);
}

inline float drumTuningRatio (float semitones)
{
    return std::pow (2.0f, semitones / 12.0f);
}

// A tone amount of 0..1 as a frequency factor of an octave down to an octave up; exactly 1 at the middle.
inline float drumToneRatio (float tone)
{
    return std::pow (2.0f, (tone + tone) - 1.0f);
}

// A balance of 0..1 between two parts of a sound as the gains of the first and the second: both exactly 1 at the
// middle, the other part fading out towards either end.
inline float drumFirstPartGain (float balance) { return std::min (1.0f, 2.0f - (balance + balance)); }
inline float drumSecondPartGain (float balance) { return std::min (1.0f, balance + balance); }

// Cycles per sample at the given pitch. A voice whose pitch holds still works it out once rather than per sample.
inline double drumPhaseIncrement (float frequency, double sampleRate)
{
    return frequency / sampleRate;
}

// Moves a phase in cycles on by one sample; one wrap is enough for any pitch below the rate.
inline void advanceDrumPhaseBy (double& phase, double increment)
{
    phase += increment;

    if (phase >= 1.0)
        phase -= 1.0;
}

inline void advanceDrumPhase (double& phase, float frequency, double sampleRate)
{
    advanceDrumPhaseBy (phase, drumPhaseIncrement (frequency, sampleRate));
}

// sin (2 pi phase) by an odd polynomial on a quarter cycle, inlined where libm's sin costs a call and its own
// reduction. Relative error below 2e-13 for any phase under 2^50, so the float it returns is the correctly rounded
// sine all but once in millions of samples, and then one unit in the last place off.
inline double drumSineOfCycles (double phase)
{
    // Round to the nearest whole cycle without libm or SSE4: adding 1.5 x 2^52 pushes the fraction out.
    constexpr double roundingShift = 0x1.8p52;
    const auto nearest = (phase + roundingShift) - roundingShift;
    const auto whole = phase - nearest; // in [-0.5, 0.5], exact
    // sin (pi - x) = sin (x): beyond a quarter cycle, mirror about it, where 0.5 - |whole| is exact as well. Written
    // without a branch, so that a loop over many phases vectorises.
    const auto size = std::abs (whole);
    const auto r = std::copysign (std::min (size, 0.5 - size), whole);
    const auto r2 = r * r;
    return r * (0x1.921fb54442bb4p+2 + r2 * (-0x1.4abbce624ad99p+5 + r2 * (0x1.466bc66ed3d1cp+6
              + r2 * (-0x1.32d2c9b2d1df5p+6 + r2 * (0x1.50770f6a5a66bp+5 + r2 * (-0x1.e29b82ab98ea9p+3
              + r2 * 0x1.d53abdeb199c1p+1))))));
}

inline float drumSine (double phase)
{
    return static_cast<float> (drumSineOfCycles (phase));
}

// A naive square: +1 in the first half of its cycle, -1 in the second.
inline float advanceSquareBy (double& phase, double increment)
{
    advanceDrumPhaseBy (phase, increment);
    return phase < 0.5 ? 1.0f : -1.0f;
}

// White noise of a fixed spread per sample carries less of its power in any one band the higher the rate. Scaled by
// this, the noise has the same power per hertz as at 44.1 kHz, so a filtered noise sounds equally loud at every rate.
inline float drumNoiseScale (double sampleRate)
{
    return static_cast<float> (std::sqrt (sampleRate / 44100.0));
}

// One noise value in [minimum, maximum) from the top 24 bits of the generator's next word, so the sequence is the
// same with every standard library.
inline float drumNoiseFromWord (std::uint32_t word, float minimum, float maximum)
{
    const auto unit = static_cast<float> (word >> 8) * 0x1.0p-24f;
    return (maximum - minimum) * unit + minimum;
}

template <typename Generator>
float drawDrumNoise (Generator& generator, float minimum, float maximum)
{
    return drumNoiseFromWord (static_cast<std::uint32_t> (generator()), minimum, maximum);
}
