#pragma once

#include "dsp/Effect.h"
#include "dsp/ReverbTank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Stereo reverberator: the framework's design, with room size, damping and wet/dry set from here.
class Reverb : public Effect
{
    ReverbTank reverb;
    float roomSize = 0.5f; // [0, 1]
    float damping = 0.5f;  // [0, 1]
    float width = 1.0f;
    float mix = 0.2f;      // wet level; dry is 1 - mix

    // The reverberator rounds its loop values to a coarse grid against denormals, and a value on that grid can
    // circulate for ever at about -120 dB. Once the input has been silent for as long as the tail needs to fall by
    // 120 dB, the loops are cleared and the return is exactly zero until sound comes in again.
    double sampleRate = 44100.0;
    int64_t tailSamples = 0;
    int64_t silentSamples = 0;
    bool cleared = true;

    // The reverberator glides to new settings over 10 ms, so silence is passed by only once that is over: a mix
    // moved during silence then sounds as the reverberator would play it. A whole second is allowed.
    static constexpr double settleSeconds = 1.0;
    int64_t settleSamples = 44100;
    int64_t samplesSinceSettingsChanged = 0;

public:
    void prepare (double sampleRate, int maximumBlockSize) override;
    void reset() override;

    void setMix (float newMix) override;
    void setRoomSize (float newRoomSize);
    void setDamping (float newDamping);

    // Hands the settings to the reverberator, which glides to them.
    void updateParameters();

    // Clears the loops and puts the reverberator on its settings at once, without the glide. Allocates nothing once
    // prepared: the loops keep their lengths at the same rate.
    void restartOnSettings();

    // Mono or stereo; other channel counts pass through unchanged.
    void process (juce::AudioBuffer<float>& buffer) override;

    // For a block known to be silent: when the loops are clear and no gain glides, process would leave its zeros
    // as they are and change nothing, so this returns true and skips it. Otherwise false, and nothing happens.
    bool passSilence() const noexcept { return cleared && samplesSinceSettingsChanged >= settleSamples; }

    const juce::Reverb::Parameters& getParameters() const noexcept { return reverb.getParameters(); }
    float getRoomSize() const noexcept { return roomSize; }
    float getDamping() const noexcept { return damping; }
    float getMix() const noexcept { return mix; }
};
