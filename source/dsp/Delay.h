#pragma once

#include "dsp/Effect.h"
#include "dsp/OnePoleSmoother.h"

#include <cstdint>
#include <vector>

// Stereo feedback delay of up to two seconds; a fixed low-pass in the loop darkens every repeat, by as much at every
// rate. A new delay time
// (a new note length or tempo) is reached by a 20 ms crossfade from the old tap to the new one, so the echoes do not
// jump; a new feedback glides there over about 20 ms, sample by sample.
class Delay : public Effect
{
    double sampleRate = 44100.0;
    std::vector<float> bufferLeft;  // two seconds after prepare
    std::vector<float> bufferRight;
    int32_t writePosition = 0;
    float delayTime = 0.375f;       // seconds, [0.001, 2]
    float feedback = 0.4f;          // [0, 0.95], what the knob asks for
    OnePoleSmoother feedbackGlide { 0.4f, 0.4f, 1.0f }; // what the loop uses, gliding to feedback
    float mix = 0.3f;               // [0, 1]
    float dampingFrequency = 8000.0f;
    float loopCoefficient = 1.0f;   // of the loop's low-pass at the prepared rate
    float filterLeft = 0.0f;
    float filterRight = 0.0f;
    int32_t silentRun = 0;          // +0 pairs written since the last other one, up to the line length
    int32_t readDelay = 1;          // samples between writing and reading; a new time crossfades over to it
    int32_t fadeFromDelay = 1;      // the tap being faded out while fadeLeft > 0
    int32_t fadeLeft = 0;           // samples of the crossfade still to go
    int32_t fadeLength = 1;         // 20 ms at the prepared rate

    // Only zeros in the line and the loop filter: silence in changes nothing.
    bool isEmpty() const noexcept;

    // Only zeros in the line, and a loop filter that silence does not move: silence in changes nothing but where
    // the line is written and how far a crossfade has gone.
    bool isResting() const noexcept;

    // The delay the time setting asks for, in whole samples that fit the line.
    int32_t targetDelay() const noexcept;

    static constexpr int maxRun = 64;

    // n samples, at most maxRun and none past the delays or the crossfade, in place; right is nullptr for mono.
    void processRun (float* left, float* right, int n) noexcept;

public:
    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    void setMix (float newMix) override;
    void setDelayTime (float seconds) noexcept;
    void setFeedback (float amount) noexcept;

    void process (juce::AudioBuffer<float>& buffer) override;

    // For numSamples of +0 in: when the line rests, moves on exactly as process would (its output is +0) and
    // returns true; otherwise returns false and changes nothing.
    bool passSilence (int numSamples) noexcept;

    float getMix() const noexcept { return mix; }
    float getDelayTime() const noexcept { return delayTime; }
    float getFeedback() const noexcept { return feedback; }
    // The feedback on the last sample processed; it reaches getFeedback() within about 20 ms.
    float getCurrentFeedback() const noexcept { return feedbackGlide.current; }
    int getLineLength() const noexcept { return static_cast<int> (bufferLeft.size()); }
    int getReadDelay() const noexcept { return readDelay; }
    bool isCrossfading() const noexcept { return fadeLeft > 0; }
};
