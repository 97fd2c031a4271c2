#pragma once

#include "MixerStrip.h"
#include "dsp/Delay.h"
#include "dsp/Limiter.h"
#include "dsp/Reverb.h"
#include "dsp/OnePoleSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <limits>

// Eight mono tracks to stereo: gain, constant-power pan, mute and solo per strip, post-fader sends to
// the reverb and delay, their returns, master gain and the look-ahead limiter.
class Mixer
{
public:
    static constexpr int numStrips = 8;

    std::array<MixerStrip, numStrips> strips {};

    // Input of each strip for the current sub-block, set by the engine; process clears them.
    std::array<const float*, numStrips> trackBuffers {};
    std::array<int32_t, numStrips> trackLengths {};

    Reverb reverb;
    Delay delay;
    Limiter limiter;
    OnePoleSmoother master { 1.0f, 1.0f, 1.0f };

    // Mono send sums, the same signal in both channels, so the returns are stereo.
    juce::AudioBuffer<float> reverbBus { 2, 0 };
    juce::AudioBuffer<float> delayBus { 2, 0 };

    Mixer();

    // Allocates the effects' lines and the send buses; snaps every smoother to its target.
    void prepare (double sampleRate, int blockSize);

    // Every smoother, the reverberator's included, jumps to its target. Empties the reverb, so it belongs between
    // prepare and the first block.
    void snapSmoothing();

    // Writes numSamples of the mix over the first two channels of output.
    void process (juce::AudioBuffer<float>& output, int numSamples);

private:
    // Gains of the constant-power pan law for the last pan value each strip had.
    struct PanLaw
    {
        float pan = std::numeric_limits<float>::quiet_NaN();
        float left = 0.0f;
        float right = 0.0f;
    };

    std::array<PanLaw, numStrips> panLaws {};

    const PanLaw& panLawFor (size_t strip, float pan) noexcept;
    void mixStripSampleBySample (size_t strip, bool audible, const float* track, int length, float* left,
                                 float* right, float* reverbSum, float* delaySum, int numSamples) noexcept;
    static bool isFinite (const MixerStrip& strip) noexcept;
    void clearTracks() noexcept;
};
