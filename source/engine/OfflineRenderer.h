#pragma once

#include "engine/MidiSchedule.h"
#include "engine/OndrelProcessor.h"
#include "engine/RenderOptions.h"
#include "engine/WavOutput.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// One offline bounce: the real processor, driven block by block as a host would, from the top of the sequence.
// The played part lasts the asked length; then the sequencer stops, held MIDI notes are released and the tail rings out,
// for the asked time or, by default, until the output has stayed quiet for a while.
// As a host does, the processor's latency (the limiter's look-ahead) is rendered past the end and dropped from the
// start, so the first step sounds on the file's first sample and nothing of the asked length is cut.
class OfflineRenderer
{
public:
    explicit OfflineRenderer (const RenderOptions& options);
    ~OfflineRenderer();

    // Reads the MIDI file and the preset, sets the tempo, prepares the processor and starts the transport.
    // False, with getError() set, when an input file is refused.
    bool setUp();

    juce::int64 getPlayedSamples() const noexcept { return playedSamples; }

    // The pattern number of every bar the sequencer starts in the played part: the song's, or the looped pattern.
    std::vector<int> getPlayedBars() const;

    // What the sequencer plays, as a Standard MIDI File at its tempo and swing. After setUp.
    juce::MidiFile createMidiFile() const;

    // Samples written to the file so far: after a complete render, its length.
    juce::int64 getWrittenSamples() const noexcept { return writtenSamples; }

    // Renders everything after setUp into out. progress gets the fraction done after every block. False when
    // cancelled (getError() stays empty) or when out could not be written (see out.getError()).
    bool renderTo (WavOutput& out, const std::function<void (double)>& progress, const std::atomic<bool>& cancelled);

    // Stems: one stereo file per mixer strip (its track after the insert, with gain and pan) and one per effect
    // return, in the order of stemName. Summed they give the mix: each stem is scaled, sample by sample, by the gain
    // the mix went through after them (master gain, limiter, final clip), measured on the mix itself and applied with
    // the limiter's delay. The mix may be nullptr for stems alone; stems must be empty or hold numStems files.
    static constexpr int numStems = Mixer::StemCapture::numStems;
    bool renderTo (WavOutput* mix, const std::vector<WavOutput*>& stems, const std::function<void (double)>& progress,
                   const std::atomic<bool>& cancelled);

    // "01-synth" ... "08-perc", "09-reverb", "10-delay": file names without the extension.
    static juce::String stemName (int index);

    // Largest absolute sample value rendered so far.
    float getPeak() const noexcept { return peak; }

    OndrelProcessor& getProcessor() noexcept { return *processor; }
    const juce::String& getError() const noexcept { return error; }

private:
    RenderOptions options;
    std::unique_ptr<OndrelProcessor> processor;
    MidiSchedule midi;
    bool hasMidi = false;

    juce::int64 playedSamples = 0;
    juce::int64 samplesPerBar = 0;
    juce::int64 longestTail = 0;   // the fixed tail, or the longest one that may end on quiet
    juce::int64 quietSamples = 0;  // how long the output must stay quiet to end the tail; 0 for a fixed tail
    juce::int64 writtenSamples = 0;
    float peak = 0.0f;
    juce::String error;
};
