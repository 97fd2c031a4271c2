#pragma once

#include "dsp/Effect.h"

#include <cstdint>

// The master bus between the master volume and the limiter, so the limiter no longer takes every over alone and the
// mix does not pump when it is pushed.
//
// First a gentle compressor, both sides linked: it hears the mix's level over about 50 ms, and above -6 dBFS of that
// (a 10 dB soft knee) brings it down at 3:1 over 30 ms. It lets go over 550 ms, but never below a slow memory of how
// hard it has been working (filled over a second, emptied over three and at least half a dB a second, so that it
// does empty): after a lone peak it recovers quickly,
// while a mix pushed hard for a while is held down evenly instead of breathing with every beat. Then a soft clipper:
// below -4.5 dBFS a sample passes untouched; above, it bends smoothly towards +1.5 dBFS, so the peaks that are left
// (a kick on top of the bass) lose a few dB in their shape instead of ducking everything around them. The limiter
// after it catches what passes the ceiling between samples. A mix that stays under -10 dBFS or so passes unchanged.
//
// The compressor works out its gain every controlStep samples and glides there sample by sample, so it costs little.
// The steps are counted from the first sound after silence, whatever the blocks: the same passage sounds the same at
// every block size and after any length of silence.
class MasterGlue : public Effect
{
public:
    static constexpr int controlStep = 16;

    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer) override;

    // For numSamples of +0 in: when at rest, moves on exactly as process would (the output is the same +0s) and
    // returns true; otherwise returns false and changes nothing.
    bool passSilence (int numSamples) noexcept;

    // Nothing held: silence in gives the same silence out.
    bool isAtRest() const noexcept;

    // The compressor's gain on the last sample processed (linear, at most 1).
    float getGain() const noexcept { return gain; }

    // The clipper's curve, for a sample of the compressed mix.
    static float clip (float x) noexcept;

private:
    // Works out the next control step's gain from the loudest sample of the one that ended.
    void updateControl() noexcept;

    double sampleRate = 44100.0;
    float levelCoefficient = 0.0f;   // per control step: the level detector (50 ms)
    float attackCoefficient = 0.0f;  // 30 ms
    float releaseCoefficient = 0.0f; // 550 ms
    float chargeCoefficient = 0.0f;  // the memory filling, 1 s
    float drainCoefficient = 0.0f;   // the memory emptying, 3 s
    float drainStep = 0.0f;          // the least it empties by, in dB per control step: half a dB a second

    float level = 0.0f;        // mean square of the louder side, smoothed
    float reduction = 0.0f;    // dB, what the compressor takes now
    float memory = 0.0f;       // dB, how hard it has been working of late; the release never goes below it
    float loudest = 0.0f;      // largest square of either side so far in this control step
    float fromGain = 1.0f;     // the gain at the start of this control step
    float toGain = 1.0f;       // the gain at its end
    float gain = 1.0f;         // the gain on the last sample
    int32_t phase = 0;         // samples done of this control step
};
