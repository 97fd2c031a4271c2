#include "Reverb.h"

#include <algorithm>

void Reverb::prepare (double sampleRate, int maximumBlockSize)
{
    reverb.prepare ({ sampleRate, static_cast<juce::uint32> (std::max (1, maximumBlockSize)), 2 });
    updateParameters();
}

void Reverb::reset()
{
    reverb.reset();
}

void Reverb::setMix (float newMix)
{
    mix = std::clamp (newMix, 0.0f, 1.0f);
    updateParameters();
}

void Reverb::setRoomSize (float newRoomSize)
{
    roomSize = std::clamp (newRoomSize, 0.0f, 1.0f);
    updateParameters();
}

void Reverb::setDamping (float newDamping)
{
    damping = std::clamp (newDamping, 0.0f, 1.0f);
    updateParameters();
}

void Reverb::updateParameters()
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = roomSize;
    parameters.damping = damping;
    parameters.wetLevel = mix;
    parameters.dryLevel = 1.0f - mix;
    parameters.width = width;
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);
}

void Reverb::process (juce::AudioBuffer<float>& buffer)
{
    const auto channels = buffer.getNumChannels();
    if (channels < 1 || channels > 2)
        return;

    juce::dsp::AudioBlock<float> block (buffer);
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
}
