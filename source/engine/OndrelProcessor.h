#pragma once

#include "engine/AudioEngine.h"
#include "engine/EditorSettings.h"
#include "engine/HostTransport.h"
#include "engine/ParameterReferences.h"
#include "engine/PendingLoad.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class OndrelProcessor : public juce::AudioProcessor
{
public:
    OndrelProcessor();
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

    // Whole-state loads and INITs so far; the editor polls it (written and read on the message thread,
    // atomic because hosts may call the state functions from elsewhere).
    std::atomic<int32_t> stateRevision { 0 };

    // A preset picked while the sequencer plays, waiting for the next bar line. Every other load of a whole state
    // (and INIT) settles it first.
    PendingLoad pendingLoad { *this };

private:
    explicit OndrelProcessor (ParameterReferences::Layout layout);

    // The host's transport for a block of numSamples, with the position worked out where the host gives none.
    TransportInfo hostTransport (int numSamples) noexcept;

    HostTransport hostTransportState; // audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelProcessor)
};
