#pragma once

#include "ondrel-render/RenderCommand.h"

#include "support/ProcessorFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

struct CommandResult
{
    int exitCode;
    std::string out, err;
};

// One run of ondrel-render, with the program's own code but the test's streams.
inline CommandResult runCommand (const juce::StringArray& arguments, const juce::File& workingDirectory, bool cancelled = false)
{
    std::ostringstream out, err;
    const std::atomic<bool> cancel { cancelled };
    const auto code = RenderCommand::run (arguments, workingDirectory, out, err, cancel, false);
    return { code, out.str(), err.str() };
}

inline std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

inline juce::int64 wavLength (const juce::File& file)
{
    const auto reader = openWav (file);
    return reader != nullptr ? reader->lengthInSamples : -1;
}

// Every sample of a stereo file; empty when it cannot be read.
inline juce::AudioBuffer<float> readWav (const juce::File& file)
{
    const auto reader = openWav (file);
    if (reader == nullptr || reader->numChannels != 2)
        return {};

    juce::AudioBuffer<float> samples (2, (int) reader->lengthInSamples);
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    return samples;
}

// A preset as the editor's SAVE writes it: the processor's state document, with the given parameters set in their
// own units, and a "presetName" attribute on its root.
inline void writePreset (const juce::File& file, std::initializer_list<std::pair<const char*, float>> parameters)
{
    PreparedProcessor p;
    for (const auto& [id, value] : parameters)
        p.setParameter (id, value);

    auto xml = p.processor->createStateTree().createXml();
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("presetName", file.getFileNameWithoutExtension());
    ASSERT_TRUE (xml->writeTo (file));
}
