#include "engine/OndrelProcessor.h"

#include "engine/SongState.h"
#include "engine/StateDocument.h"

#include "sequencer/DemoPatterns.h"

#include <cmath>

OndrelProcessor::OndrelProcessor() : OndrelProcessor (ParameterReferences::Layout {}) {}

OndrelProcessor::OndrelProcessor (ParameterReferences::Layout layout)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterRefs (layout),
      parameters (*this, nullptr, "OndrelParameters", std::move (layout)),
      engine (parameters, parameterRefs)
{
}

OndrelProcessor::~OndrelProcessor() = default;

const juce::String OndrelProcessor::getName() const { return "Ondrel"; }

void OndrelProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    setLatencySamples (engine.getLimiterLookahead());
    lastHostTransport = {};
    lastBlockSamples = 0;
}

void OndrelProcessor::releaseResources() { engine.reset(); }

void OndrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    TransportInfo transport;

    // The standalone application always runs on its own tempo.
    if (wrapperType != wrapperType_Standalone)
    {
        if (auto* hostPlayHead = getPlayHead())
        {
            if (const auto position = hostPlayHead->getPosition())
            {
                if (const auto ppq = position->getPpqPosition())
                {
                    transport.hostValid = true;
                    transport.hostPlaying = position->getIsPlaying();
                    transport.ppqPosition = *ppq;
                    transport.hostBpm = position->getBpm().orFallback (120.0);

                    // A tempo that is not a number counts as no tempo; it would poison every position after it.
                    if (! std::isfinite (transport.hostBpm))
                        transport.hostBpm = 120.0;
                }
            }
        }

        // LV2 hosts send their position only when the transport changes (start, stop, jump, tempo); a block
        // without one means the transport went on as it was, so carry the last one forward.
        if (! transport.hostValid && wrapperType == wrapperType_LV2 && lastHostTransport.hostValid)
        {
            transport = lastHostTransport;
            if (transport.hostPlaying && getSampleRate() > 0.0)
                transport.ppqPosition += lastBlockSamples * transport.hostBpm / (60.0 * getSampleRate());
        }

        lastHostTransport = transport;
        lastBlockSamples = buffer.getNumSamples();
    }

    engine.render (buffer, midi, transport);
}

double OndrelProcessor::getTailLengthSeconds() const { return 3.0; }
bool OndrelProcessor::acceptsMidi() const { return true; }
bool OndrelProcessor::producesMidi() const { return false; }
juce::AudioProcessorEditor* OndrelProcessor::createEditor() { return nullptr; }
bool OndrelProcessor::hasEditor() const { return false; }
int OndrelProcessor::getNumPrograms() { return 1; }
int OndrelProcessor::getCurrentProgram() { return 0; }
void OndrelProcessor::setCurrentProgram (int) {}
const juce::String OndrelProcessor::getProgramName (int) { return {}; }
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
    state.appendChild (parameters.copyState(), nullptr);
    auto patterns = patternsToTree (engine.getPatternBank());
    SongState::write (engine.getSongPlayer(), patterns);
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
    ++stateRevision;
}

bool OndrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && layouts.getMainInputChannelSet().size() == 0;
}
