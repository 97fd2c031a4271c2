#pragma once

#include "engine/Mixer.h"

#include <array>
#include <atomic>
#include <cstdint>

// What the mixer's meters show, handed from the audio thread to the window: per channel the highest magnitude and
// the sum of squares since the window last looked, and per dynamics stage its lowest gain. The audio thread only
// adds to these, and only while a window watches; the window takes them on its timer and does the ballistics
// (MeterBallistics). No locks: each value is one atomic the audio thread raises or adds to and the window empties.
class LevelMeters
{
public:
    static constexpr int numStrips = Mixer::numStrips;
    static constexpr int masterLeft = numStrips;
    static constexpr int masterRight = numStrips + 1;
    static constexpr int numChannels = numStrips + 2;

    // The stages whose gain reduction is shown.
    enum class Stage
    {
        limiter,
        glue,
    };
    static constexpr int numStages = 2;

    struct Reading
    {
        float peak = 0.0f;       // highest magnitude, linear
        float meanSquare = 0.0f; // over the samples since the last reading; 0 when none came
        int32_t samples = 0;
    };

    // Message thread: a window that shows meters holds a watch while it is open. Nothing is measured while none does.
    void watch() noexcept { watchers.fetch_add (1); }
    void unwatch() noexcept { watchers.fetch_sub (1); }
    bool isWatched() const noexcept { return watchers.load (std::memory_order_relaxed) > 0; }

    // Audio thread: one sub-block after the mixer has written it. Strip levels are post-fader and post-mute, before
    // the pan (what the strip sends on); the master is the limiter's output.
    void measure (const Mixer& mixer, const Mixer::Tracks& tracks, const juce::AudioBuffer<float>& output,
                  int numSamples) noexcept;

    // Audio thread, for the parts measure does not reach.
    void add (int channel, float peak, float sumOfSquares, int numSamples) noexcept;
    void addGain (Stage stage, float lowestGain) noexcept;

    // Message thread: everything since the last call, and starts afresh.
    Reading take (int channel) noexcept;
    // The lowest gain of the stage since the last call (1 when it did nothing), and whether the stage ran at all.
    float takeLowestGain (Stage stage) noexcept;
    bool hasStage (Stage stage) const noexcept { return stageSeen[(size_t) stage].load (std::memory_order_relaxed); }

private:
    struct Channel
    {
        std::atomic<float> peak { 0.0f };
        std::atomic<float> sumOfSquares { 0.0f };
        std::atomic<int32_t> samples { 0 };
    };

    std::array<Channel, numChannels> channels;
    std::array<std::atomic<float>, numStages> lowestGains { 1.0f, 1.0f };
    std::array<std::atomic<bool>, numStages> stageSeen { false, false };
    std::atomic<int32_t> watchers { 0 };

    static_assert (std::atomic<float>::is_always_lock_free);
};
