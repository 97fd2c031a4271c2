#include "engine/OndrelProcessor.h"

#include "engine/SongState.h"
#include "engine/StateDocument.h"

#include "sequencer/DemoPatterns.h"
#include "sequencer/SongModel.h"

#include <cmath>

juce::AudioProcessor::BusesProperties OndrelProcessor::busesFor (Outputs outputs)
{
    auto buses = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    if (outputs == Outputs::withStripsAndMidi)
        for (const auto* name : stripNames)
            buses = buses.withOutput (name, juce::AudioChannelSet::stereo(), false);
    return buses;
}

OndrelProcessor::OndrelProcessor (Outputs o) : OndrelProcessor (o, ParameterReferences::Layout {}) {}

OndrelProcessor::OndrelProcessor (Outputs o, ParameterReferences::Layout layout)
    : juce::AudioProcessor (busesFor (o)),
      parameterRefs (layout),
      parameters (*this, nullptr, "OndrelParameters", std::move (layout)),
      engine (parameters, parameterRefs),
      outputs (o)
{
    // Hosts may ask before they prepare: the look-ahead at the default rate until prepare says otherwise.
    setLatencySamples (engine.getLimiterLookahead());
}

OndrelProcessor::~OndrelProcessor() = default;

const juce::String OndrelProcessor::getName() const { return "Ondrel"; }

void OndrelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    findStripOutputs();
    setLatencySamples (engine.getLimiterLookahead());
    hostTransportState.reset();
}

void OndrelProcessor::releaseResources() { engine.reset(); }

void OndrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto transport = hostTransport (buffer.getNumSamples());

    // A strip plays on its own output when the user put it there and the host has that output enabled; otherwise
    // it stays in the mix, so nothing goes missing in a host that shows all outputs but listens to the first.
    std::array<int, Mixer::numStrips> ownChannels {};
    const auto own = outputSettings.ownOutputs.load (std::memory_order_relaxed);
    for (size_t j = 0; j < ownChannels.size(); ++j)
        ownChannels[j] = (own >> j & 1u) != 0 ? stripOutputChannels[j].load (std::memory_order_relaxed) : -1;
    engine.setStripOutputChannels (ownChannels);

    // Bypassed, the instrument sends no notes either: those sounding end, as when MIDI OUT is switched off.
    engine.setMidiOutEnabled (producesMidi() && outputSettings.midiOut.load() && ! bypassed);
    engine.render (buffer, midi, transport);
}

void OndrelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The instrument keeps playing to itself, unheard, so that it comes back on the step the host has reached;
    // and the reported latency stays what it is.
    bypassed = true;
    processBlock (buffer, midi);
    bypassed = false;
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
bool OndrelProcessor::producesMidi() const { return outputs == Outputs::withStripsAndMidi; }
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
    if (const auto out = outputSettings.toTree(); out.isValid())
        state.appendChild (out, nullptr);
    if (const auto learnt = engine.getMidiLearn().toTree(); learnt.isValid())
        state.appendChild (learnt, nullptr);
    if (const auto edited = session.toTree(); edited.isValid())
        state.appendChild (edited, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OndrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A preset file given instead of a blob (the standalone application's Options menu loads any file) reads too.
    const auto state = stateTreeFromData (data, (size_t) juce::jmax (0, sizeInBytes));
    if (loadStateTree (state))
    {
        editorSettings.readFrom (state);
        outputSettings.readFrom (state);
        engine.getMidiLearn().readFrom (state);
        session.readFrom (state);
    }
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

    session.publishPatterns();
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
    session.publishPatterns();
    ++stateRevision;
}

bool OndrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A strip's output is stereo, or off.
    for (int bus = 1; bus < layouts.outputBuses.size(); ++bus)
        if (! layouts.outputBuses[bus].isDisabled() && layouts.outputBuses[bus] != juce::AudioChannelSet::stereo())
            return false;

    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && layouts.getMainInputChannelSet().size() == 0;
}

void OndrelProcessor::processorLayoutsChanged() { findStripOutputs(); }

void OndrelProcessor::findStripOutputs()
{
    for (int j = 0; j < Mixer::numStrips; ++j)
    {
        const auto* bus = getBus (false, j + 1);
        stripOutputChannels[(size_t) j] = bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() == 2
                                              ? getChannelIndexInProcessBlockBuffer (false, j + 1, 0)
                                              : -1;
    }
}
