#include "Mixer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float stripSmoothingMs = 10.0f;
constexpr float masterSmoothingMs = 20.0f;
constexpr float pi = 3.1415927f;

// A sub-block that is shorter than the last one reuses the bus memory instead of reallocating.
void fitBus (juce::AudioBuffer<float>& bus, int numSamples)
{
    if (bus.getNumSamples() != numSamples || bus.getNumChannels() != 2)
        bus.setSize (2, numSamples, false, false, true);
}
} // namespace

Mixer::Mixer()
{
    reverb.setMix (1.0f);
    delay.setMix (1.0f);
}

void Mixer::prepare (double sampleRate, int blockSize)
{
    const auto stripCoefficient = OnePoleSmoother::coefficientFor (sampleRate, stripSmoothingMs);

    for (auto& strip : strips)
        for (auto* smoother : { &strip.gain, &strip.pan, &strip.reverbSend, &strip.delaySend })
        {
            smoother->coefficient = stripCoefficient;
            smoother->snapToTarget();
        }

    reverb.prepare (sampleRate, blockSize);
    delay.prepare (sampleRate, blockSize);
    limiter.prepare (sampleRate, blockSize);
    limiter.setThreshold (std::pow (10.0f, -0.015f)); // -0.3 dBFS

    master.coefficient = OnePoleSmoother::coefficientFor (sampleRate, masterSmoothingMs);
    master.snapToTarget();

    const auto busLength = std::max (0, blockSize);
    for (auto* bus : { &reverbBus, &delayBus })
        if (bus->getNumSamples() != busLength || bus->getNumChannels() != 2)
            bus->setSize (2, busLength);
}

void Mixer::process (juce::AudioBuffer<float>& output, int numSamples)
{
    numSamples = std::min (numSamples, output.getNumSamples());

    if (numSamples <= 0 || output.getNumChannels() < 2)
    {
        clearTracks();
        return;
    }

    const auto anySolo = std::any_of (strips.begin(), strips.end(), [] (const MixerStrip& s) { return s.solo; });

    fitBus (reverbBus, numSamples);
    fitBus (delayBus, numSamples);

    auto* left = output.getWritePointer (0);
    auto* right = output.getWritePointer (1);
    auto* reverbLeft = reverbBus.getWritePointer (0);
    auto* reverbRight = reverbBus.getWritePointer (1);
    auto* delayLeft = delayBus.getWritePointer (0);
    auto* delayRight = delayBus.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        float l = 0.0f, r = 0.0f, reverbSum = 0.0f, delaySum = 0.0f;

        for (size_t j = 0; j < strips.size(); ++j)
        {
            auto& strip = strips[j];
            const auto x = trackBuffers[j] != nullptr && i < trackLengths[j] ? trackBuffers[j][i] : 0.0f;
            const auto audible = anySolo ? (strip.solo && ! strip.mute) : ! strip.mute;

            // Smoothers run even for a silent strip, so unmuting lands on the current settings.
            const auto gain = strip.gain.step();
            const auto pan = strip.pan.step();
            const auto reverbSend = strip.reverbSend.step();
            const auto delaySend = strip.delaySend.step();

            const auto v = audible ? gain * x : 0.0f;
            const auto theta = (pan + 1.0f) * 0.25f * pi;
            l += std::cos (theta) * v;
            r += std::sin (theta) * v;
            reverbSum += reverbSend * v;
            delaySum += delaySend * v;
        }

        left[i] = l;
        right[i] = r;
        reverbLeft[i] = reverbRight[i] = reverbSum;
        delayLeft[i] = delayRight[i] = delaySum;
    }

    reverb.process (reverbBus);
    delay.process (delayBus);

    juce::FloatVectorOperations::add (left, reverbLeft, numSamples);
    juce::FloatVectorOperations::add (left, delayLeft, numSamples);
    juce::FloatVectorOperations::add (right, reverbRight, numSamples);
    juce::FloatVectorOperations::add (right, delayRight, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = master.step();
        left[i] *= gain;
        right[i] *= gain;
    }

    // A view of exactly this sub-block; it refers to the output's channels and allocates nothing.
    juce::AudioBuffer<float> mixed (output.getArrayOfWritePointers(), 2, numSamples);
    limiter.process (mixed);

    clearTracks();
}

void Mixer::clearTracks() noexcept
{
    trackBuffers.fill (nullptr);
    trackLengths.fill (0);
}
