#pragma once

#include "engine/AudioEngine.h"
#include "engine/EditorSettings.h"
#include "engine/HostTransport.h"
#include "engine/OutputSettings.h"
#include "engine/ParameterReferences.h"
#include "engine/PendingLoad.h"
#include "session/Session.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class OndrelProcessor : public juce::AudioProcessor
{
public:
    // The standalone application, the tools and the tests have one stereo output; the plug-in formats add an
    // output for each mixer strip (off until the host enables it) and send the sequencer's notes as MIDI.
    enum class Outputs
    {
        mainOnly,
        withStripsAndMidi
    };

    explicit OndrelProcessor (Outputs outputs = Outputs::mainOnly);
    ~OndrelProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    // None here: the plug-in shell (OndrelPlugin) adds the editor, so the engine never depends on it.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processorLayoutsChanged() override;

    AudioEngine& getEngine() noexcept { return engine; }

    // The "OndrelState" document of every parameter and every non-empty pattern. Message thread.
    juce::ValueTree createStateTree();

    // Applies an "OndrelState" document, or a bare parameter tree (which leaves the patterns alone); refuses any
    // other root and then changes nothing. Message thread.
    bool loadStateTree (const juce::ValueTree& tree);

    // INIT, on the message thread: every parameter to its default (hosts and attachments hear it), the demo
    // patterns back in pattern mode on pattern 0, and a new state revision so the editor refreshes. The transport
    // keeps running.
    void resetToInit();

    // Every parameter, typed, for the editor, the tools and the tests; the tree below owns them.
    const ParameterReferences parameterRefs;

    juce::AudioProcessorValueTreeState parameters;
    AudioEngine engine;

    // The window's scale and preset name, kept in the host's blob (not in preset files). Message thread.
    EditorSettings editorSettings;

    // MIDI out and the strips on outputs of their own, kept in the host's blob (not in preset files); they apply
    // where the processor has those.
    OutputSettings outputSettings;

    // The plug-in formats: an output for each strip, and MIDI out.
    bool hasStripOutputs() const noexcept { return outputs == Outputs::withStripsAndMidi; }

    // Whether the host has the output of strip j (0 = SYNTH .. 7 = PERC) enabled. Any thread.
    bool isStripOutputEnabled (int strip) const noexcept
    {
        return strip >= 0 && strip < Mixer::numStrips && stripOutputChannels[(size_t) strip].load() >= 0;
    }

    // Whole-state loads and INITs so far; the editor polls it (written and read on the message thread,
    // atomic because hosts may call the state functions from elsewhere).
    std::atomic<int32_t> stateRevision { 0 };

    // A preset picked while the sequencer plays, waiting for the next bar line. Every other load of a whole state
    // (and INIT) settles it first.
    PendingLoad pendingLoad { *this };

    // What the user edits and its undo history, generators and export settings: the window only shows it and sends
    // it edits, so closing the window loses none of it. Message thread.
    Session session { *this };

private:
    OndrelProcessor (Outputs outputs, ParameterReferences::Layout layout);
    static BusesProperties busesFor (Outputs outputs);

    // Finds the channels of the strips' outputs the host has enabled.
    void findStripOutputs();

    const Outputs outputs;

    // The first channel of each strip's output in the host's buffer, -1 while the host keeps it off. Written while
    // the host changes the layout, which it does between blocks; read by the audio thread.
    std::array<std::atomic<int>, Mixer::numStrips> stripOutputChannels { -1, -1, -1, -1, -1, -1, -1, -1 };

    // The host's transport for a block of numSamples, with the position worked out where the host gives none.
    TransportInfo hostTransport (int numSamples) noexcept;

    HostTransport hostTransportState; // audio thread
    bool bypassed = false;            // audio thread: the block is processBlockBypassed's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelProcessor)
};
