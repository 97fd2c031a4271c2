#pragma once

#include "engine/RenderOptions.h"
#include "engine/SampleQuantiser.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A WAV file written beside its target under a temporary name and moved over the target only when complete,
// so a failed or interrupted render never leaves a truncated file (or a damaged old one) under the target name.
// Destroying it without a successful commit deletes the temporary file.
// Float files take the samples as they are. Integer files round them to the nearest step; 16-bit files are dithered
// first (see SampleQuantiser), with the error shaped when noiseShaping is set.
class WavOutput
{
public:
    WavOutput (const juce::File& target, double sampleRate, int numChannels, RenderOptions::SampleFormat format,
               bool noiseShaping = false);
    ~WavOutput();

    // Creates the temporary file; false with error set when it cannot be written.
    bool open();

    // Appends the first numSamples samples of every channel of buffer.
    bool write (const juce::AudioBuffer<float>& buffer, int numSamples);

    // Finishes the file and moves it over the target.
    bool commit();

    const juce::String& getError() const noexcept { return error; }
    juce::File getTemporaryFile() const { return temporary.getFile(); }

private:
    bool fail (const juce::String& message);

    juce::File target;
    double sampleRate;
    int numChannels;
    RenderOptions::SampleFormat format;

    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    SampleQuantiser quantiser;
    std::vector<std::vector<int32_t>> integers; // one block of each channel on its way to an integer file
    juce::int64 samplesWritten = 0;
    juce::String error;
};
