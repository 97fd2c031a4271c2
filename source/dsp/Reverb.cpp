#include "dsp/Reverb.h"

#include <algorithm>
#include <cmath>

void Reverb::prepare (double newSampleRate, int)
{
    // The loops work sample by sample: any block size will do.
    sampleRate = newSampleRate;
    reverb.setSampleRate (sampleRate);
    updateParameters();
    silentSamples = 0;
    cleared = true;
}

void Reverb::restartOnSettings()
{
    // Setting the rate again puts the gliding gains on their targets and clears the loops; loops already clear
    // need only the gains, which spares the first block after prepare writing the whole tank again.
    if (cleared)
        reverb.snapGains (sampleRate);
    else
        reverb.setSampleRate (sampleRate);
    silentSamples = 0;
    cleared = true;
    samplesSinceSettingsChanged = settleSamples;
}

void Reverb::reset()
{
    reverb.reset();
    silentSamples = 0;
    cleared = true;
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

    // The reverberator's comb feedback is 0.7 + 0.28 * room size, over loops of at most 40 ms; damping only
    // shortens the tail. ln (1e-6): 120 dB.
    const auto feedback = 0.7 + 0.28 * (double) roomSize;
    tailSamples = (int64_t) std::ceil (sampleRate * 0.04 * std::log (1.0e-6) / std::log (feedback));
    settleSamples = (int64_t) std::max (1.0, sampleRate * settleSeconds);
    samplesSinceSettingsChanged = 0;
}

void Reverb::process (juce::AudioBuffer<float>& buffer)
{
    const auto channels = buffer.getNumChannels();
    if (channels < 1 || channels > 2)
        return;

    // Silence is counted in samples, from the last sound on, so the loops clear on the same sample whatever the
    // host's block size.
    const auto numSamples = buffer.getNumSamples();
    int trailingSilence = numSamples;
    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        int run = 0;
        while (run < trailingSilence && samples[numSamples - 1 - run] == 0.0f)
            ++run;
        trailingSilence = run;
    }
    const bool silent = trailingSilence == numSamples;

    if (! silent)
    {
        silentSamples = trailingSilence;
        cleared = false;
    }
    else if (cleared && samplesSinceSettingsChanged >= settleSamples)
    {
        return; // nothing in, nothing left in the loops, no gain still gliding: the zeros in the buffer are the answer
    }
    else
    {
        silentSamples += numSamples;
    }

    samplesSinceSettingsChanged = std::min (samplesSinceSettingsChanged + numSamples, settleSamples);

    // Once the tail has fallen by 120 dB the loops are cleared there; with nothing coming in, zeros follow.
    int length = numSamples;
    if (! cleared && silentSamples >= tailSamples)
        length = numSamples - static_cast<int> (std::min<int64_t> (silentSamples - tailSamples, numSamples));

    if (length > 0)
    {
        if (channels == 2)
            reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), length);
        else
            reverb.processMono (buffer.getWritePointer (0), length);
    }

    if (length < numSamples)
    {
        reverb.reset();
        cleared = true;
        for (int channel = 0; channel < channels; ++channel)
            buffer.clear (channel, length, numSamples - length);
    }
}
