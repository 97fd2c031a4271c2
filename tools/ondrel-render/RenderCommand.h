#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <ostream>

// The whole ondrel-render program apart from its process set-up, so tests can run it with their own streams.
struct RenderCommand
{
    static constexpr int exitWritten = 0;
    static constexpr int exitCouldNotWrite = 1;
    static constexpr int exitBadInput = 2;
    static constexpr int exitInterrupted = 130;

    // Runs one command line. The final summary goes to out, errors and the progress bar to err.
    static int run (const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                    std::ostream& err, const std::atomic<bool>& cancelled, bool showProgress);

    // "-inf" for silence, else dB relative to full scale with one decimal.
    static juce::String peakText (float peak);
};
