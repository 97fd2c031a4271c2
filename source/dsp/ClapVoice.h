#pragma once

#include "dsp/BandPassResonator.h"
#include "dsp/DecayingDrumVoice.h"
#include "dsp/DrumNoise.h"

#include <algorithm>
#include <array>
#include <cstddef>

// Four short bursts of resonated noise, 15 ms apart, then a decaying tail of the same noise.
class ClapVoice final : public DecayingDrumVoice
{
public:
    static constexpr std::uint32_t noiseSeed = 123;
    static constexpr int numBursts = 4;

    void reset() override
    {
        DecayingDrumVoice::reset();
        burstIndex = 0;
        burstCounter = 0;
        resonator.reset();
        bursting = false;
    }

    void trigger (float velocity) override
    {
        // The tone balances the bursts against the tail, and the hit as a whole keeps its energy: the tail carries
        // about as much energy as the bursts when it lasts 0.29 s to 1% (measured).
        const auto tailSeconds = decay * 0.4f;
        const auto tailEnergy = tailSeconds * (1.0f / 0.29f);
        const auto burstGain = drumFirstPartGain (tone);
        const auto tailGain = drumSecondPartGain (tone);
        const auto balance = std::sqrt ((1.0f + tailEnergy) / (burstGain * burstGain + tailGain * tailGain * tailEnergy));
        start (velocity, tailSeconds * static_cast<float> (sampleRate), balance);
        burstIndex = 0;
        burstCounter = 0;
        bursting = true;
        // Neither decays during the bursts.
        tailAmplitude = amplitude * tailGain;
        amplitude *= burstGain;
        // 15 ms period, 10 ms burst; the single-precision constants give 661 and 440 samples at 44.1 kHz.
        burstPeriod = static_cast<std::int32_t> (sampleRate * static_cast<double> (0.015f));
        burstLength = static_cast<std::int32_t> (sampleRate * static_cast<double> (0.01f));
        updateResonator();
    }

    void setTune (float semitones) override
    {
        filterFrequency = 1200.0f * tuningCache (semitones, drumTuningRatio);
        updateResonator();
    }

    float process() override
    {
        if (! active)
            return 0.0f;

        // The resonator keeps running through the gaps, so each burst starts from a ringing filter.
        const auto n = noise.next();
        const auto b = resonator.process (n * noiseScale);

        float gain;
        return stepLevel (gain) ? b * gain * 1.6f : 0.0f;
    }

    // render() in three passes, as the hats' (see HiHatVoice).
    static constexpr int stretchLength = 128;

    int beginStretch (float* input, std::ptrdiff_t stride, int numSamples)
    {
        int count = 0;
        while (active && count < numSamples)
        {
            const auto k = (size_t) count;
            input[count++ * stride] = noise.next() * noiseScale;
            // What process() does around the resonator: a gap between bursts is silent outright.
            stretchQuiet[k] = ! stepLevel (stretchGains[k]);
        }
        return count;
    }

    BandPassResonator& filter() noexcept { return resonator; }

    void endStretch (const float* filtered, std::ptrdiff_t stride, int count, float* out, int numSamples) const
    {
        for (int k = 0; k < count; ++k)
        {
            out[k] = stretchQuiet[(size_t) k] ? 0.0f : filtered[k * stride] * stretchGains[(size_t) k] * 1.6f;
        }
        std::fill (out + count, out + numSamples, 0.0f);
    }

private:
    // One sample of the bursts and the tail: false in a gap between bursts, which is silent outright; otherwise true,
    // with the gain on the resonator's output in gain.
    bool stepLevel (float& gain) noexcept
    {
        gain = amplitude;
        if (bursting)
        {
            ++burstCounter;

            if (burstCounter < burstLength)
                return true;

            if (burstCounter >= burstPeriod)
            {
                ++burstIndex;
                burstCounter = 0;

                if (burstIndex >= numBursts)
                {
                    bursting = false;
                    amplitude = tailAmplitude;
                }
            }
            return false;
        }

        amplitude *= amplitudeMultiplier;
        gain = amplitude;
        stopIfSilent();
        return true;
    }

    void updateResonator()
    {
        resonator.setUp (filterFrequency, resonatorQ, sampleRate);
        noiseScale = drumNoiseScale (sampleRate);
    }
    float tailAmplitude = 0.0f;

    static constexpr float resonatorQ = std::bit_cast<float> (0x3F0CCCCCu); // just below 0.55

    float filterFrequency = 1200.0f;
    BandPassResonator resonator; // follows the tuning and the rate; set up per hit and tuning, not per sample
    float noiseScale = 1.0f;
    bool bursting = false;
    std::int32_t burstIndex = 0;
    std::int32_t burstCounter = 0;
    std::int32_t burstPeriod = 0;
    std::int32_t burstLength = 0;
    DrumNoise noise { noiseSeed };
    std::array<float, stretchLength> stretchGains;
    std::array<bool, stretchLength> stretchQuiet;
};
