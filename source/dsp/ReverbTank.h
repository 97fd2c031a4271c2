#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// The framework's reverberator (eight damped combs in parallel, four all-passes in series, per channel), sample for
// sample and bit for bit the same, only faster: each block keeps the loop positions and damping memories in locals
// and wraps positions by comparison instead of division. The arithmetic of every comb and all-pass, and the order in
// which their outputs are summed, is the framework's, so its renders at 44.1 kHz stay exactly what they were. Above
// 44.1 kHz the combs' damping is matched to its sound at 44.1 kHz (see dampingAtRate).
class ReverbTank
{
public:
    using Parameters = juce::Reverb::Parameters;

    ReverbTank();

    // Sizes the loops for the rate (allocating only when a size changes) and clears them; the gains stop gliding.
    void setSampleRate (double sampleRate);

    // What setSampleRate does to the gains alone: they jump to their targets and glide at this rate from then on.
    // On loops already clear, the same as setSampleRate at the rate they are sized for.
    void snapGains (double sampleRate) noexcept;

    // The gains glide to the new settings over 10 ms.
    void setParameters (const Parameters& newParameters);
    const Parameters& getParameters() const noexcept { return parameters; }

    // The combs' damping pole at a rate that damps a pass as the pole `damp` does at 44.1 kHz (the same pole at and
    // below 44.1 kHz).
    static float dampingAtRate (float damp, double sampleRate) noexcept;

    // Clears the loops; the gains keep where they are.
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

private:
    static constexpr size_t numCombs = 8;
    static constexpr size_t numAllPasses = 4;

    struct Loop
    {
        std::vector<float> buffer;
        int size = 0;
        int index = 0;

        void setSize (int newSize);
        void clear() noexcept;
    };

    // Per channel: combs first, then all-passes.
    using Channel = std::array<Loop, numCombs + numAllPasses>;

    template <size_t numChannels>
    void process (float* left, float* right, int numSamples) noexcept;

    // The damping memories of numLanes combs over n samples, each comb's outputs read from and its new values written
    // to lanes[k]; see the .cpp.
    template <size_t numLanes>
    void runCombs (int n, float* const* lanes, const float* input, const float* damp, const float* feedbackLevel) noexcept;

    // A chunk of samples, at most this long, is processed stage by stage.
    static constexpr int maxChunk = 64;

    // Scratch for a chunk: the outputs and then what it writes back of each comb whose loop wraps within the chunk
    // (comb j of channel c in line 8c + j); every comb's turned sample by sample. Zeroed, so the unused tail of a chunk
    // is never uninitialised memory.
    alignas (16) std::array<std::array<float, maxChunk>, 2 * numCombs> combLines {};
    alignas (16) std::array<std::array<float, 2 * numCombs>, maxChunk> bySample {};
    alignas (16) std::array<float, 2 * numCombs> combLast {}; // the combs' damping memories, comb j of channel c at 8c + j

    Parameters parameters;
    float gain = 0.015f;
    float dampingWanted = 0.0f; // the pole the settings ask for at 44.1 kHz
    double rate = 44100.0;
    int shortestLoop = 1;
    std::array<Channel, 2> channels;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
