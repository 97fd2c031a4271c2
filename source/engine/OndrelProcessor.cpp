#include "engine/OndrelProcessor.h"

#include "engine/SongState.h"
#include "engine/StateDocument.h"

#include "sequencer/DemoPatterns.h"
#include "sequencer/SongModel.h"

#include <cmath>

OndrelProcessor::OndrelProcessor() : OndrelProcessor (ParameterReferences::Layout {}) {}

OndrelProcessor::OndrelProcessor (ParameterReferences::Layout layout)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterRefs (layout),
      parameters (*this, nullptr, "OndrelParameters", std::move (layout)),
      engine (parameters, parameterRefs)
{
    // Hosts may ask before they prepare: the look-ahead at the default rate until prepare says otherwise.
    setLatencySamples (engine.getLimiterLookahead());
}

OndrelProcessor::~OndrelProcessor() = default;

const juce::String OndrelProcessor::getName() const { return "Ondrel"; }

void OndrelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    setLatencySamples (engine.getLimiterLookahead());
    hostTransportState.reset();
}

void OndrelProcessor::releaseResources() { engine.reset(); }

void OndrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto transport = hostTransport (buffer.getNumSamples());
    engine.render (buffer, midi, transport);
}

void OndrelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The instrument keeps playing to itself, unheard, so that it comes back on the step the host has reached;
    // and the reported latency stays what it is.
    processBlock (buffer, midi);
    buffer.clear();
}

TransportInfo OndrelProcessor::hostTransport (int numSamples) noexcept
{
    // The standalone application always runs on its own tempo.
    if (wrapperType == wrapperType_Standalone)
        return {};

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* hostPlayHead = getPlayHead())
        position = hostPlayHead->getPosition();

    auto transport = hostTransportState.next (position, numSamples, getSampleRate(), wrapperType == wrapperType_LV2);
    transport.lookaheadSamples = getLatencySamples();
    return transport;
}

double OndrelProcessor::getTailLengthSeconds() const { return 3.0; }
bool OndrelProcessor::acceptsMidi() const { return true; }
bool OndrelProcessor::producesMidi() const { return false; }
juce::AudioProcessorEditor* OndrelProcessor::createEditor() { return nullptr; }
bool OndrelProcessor::hasEditor() const { return false; }

// The patterns are the host's programs: a host's program list or program-change parameter picks a pattern as a MIDI
// program change does, at the next bar line while playing.
int OndrelProcessor::getNumPrograms() { return PatternBank::numPatterns; }
int OndrelProcessor::getCurrentProgram() { return engine.getSongPlayer().getSelectedPattern(); }

void OndrelProcessor::setCurrentProgram (int index)
{
    if (juce::isPositiveAndBelow (index, PatternBank::numPatterns))
        engine.getSongPlayer().selectPattern (index);
}

const juce::String OndrelProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, PatternBank::numPatterns))
        return {};
    return SongModel::patternName (index);
}

void OndrelProcessor::changeProgramName (int, const juce::String&) {}

void OndrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = createStateTree();
    if (const auto editor = editorSettings.toTree(); editor.isValid())
        state.appendChild (editor, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OndrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A preset file given instead of a blob (the standalone application's Options menu loads any file) reads too.
    const auto state = stateTreeFromData (data, (size_t) juce::jmax (0, sizeInBytes));
    if (loadStateTree (state))
        editorSettings.readFrom (state);
}

juce::ValueTree OndrelProcessor::createStateTree()
{
    juce::ValueTree state (StateDocument::stateType);
    state.setProperty (StateDocument::version, StateDocument::currentVersion, nullptr);
    state.setProperty (StateDocument::writer, StateDocument::writerName(), nullptr);
    state.appendChild (parameters.copyState(), nullptr);
    auto patterns = patternsToTree (engine.getPatternBank());
    SongState::write (engine.getSongPlayer(), patterns);
    SongState::writeArrangement (engine.getSongPlayer(), engine.getPatternNames(), patterns);
    state.appendChild (patterns, nullptr);
    return state;
}

bool OndrelProcessor::loadStateTree (const juce::ValueTree& tree)
{
    pendingLoad.settle();

    // Any version is read the same way: every value is clamped and missing ones keep their defaults.
    if (tree.hasType (StateDocument::stateType))
    {
        if (const auto saved = tree.getChildWithName (parameters.state.getType()); saved.isValid())
            parameters.replaceState (sanitisedParameterTree (saved, parameters));

        if (const auto patterns = tree.getChildWithName (StateDocument::patternsType); patterns.isValid())
        {
            patternsFromTree (patterns, engine.getPatternBank());
            SongState::read (patterns, engine.getPatternBank(), engine.getSongPlayer());
            SongState::readArrangement (patterns, engine.getSongPlayer(), engine.getPatternNames());
        }
    }
    else if (tree.hasType (parameters.state.getType()))
    {
        parameters.replaceState (sanitisedParameterTree (tree, parameters));
    }
    else
    {
        return false;
    }

    ++stateRevision;
    return true;
}

void OndrelProcessor::resetToInit()
{
    pendingLoad.settle();

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    loadDemoPatterns (engine.getPatternBank());
    engine.getSongPlayer().setMode (PlayMode::Pattern);
    engine.getSongPlayer().selectPattern (0);
    engine.getSongPlayer().clearLoop();
    engine.getPatternNames().clear();
    ++stateRevision;
}

bool OndrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && layouts.getMainInputChannelSet().size() == 0;
}
