#include "engine/PendingLoad.h"

#include "engine/OndrelProcessor.h"
#include "engine/SongState.h"
#include "engine/StateDocument.h"

#include <thread>

namespace
{
const juce::Identifier idProperty { "id" }, valueProperty { "value" };

// How long a load waits for the engine to let go of the one before it (a block or two, unless no audio runs).
constexpr double stagingPatienceMs = 250.0;
} // namespace

PendingLoad::PendingLoad (OndrelProcessor& p) : processor (p) {}

PendingLoad::~PendingLoad() { stopTimer(); }

bool PendingLoad::request (const juce::ValueTree& document, const juce::String& presetName, const juce::String& presetStyle)
{
    if (! document.hasType (StateDocument::stateType) && ! document.hasType (processor.parameters.state.getType()))
        return false;

    // A load still waiting for its bar line gives way to this one; one already in place is finished first.
    auto& engine = processor.getEngine();
    if (staged && engine.cancelStagedLoad())
        drop();
    settle();

    if (! engine.getClock().isPlaying())
        return loadNow (document, presetName, presetStyle);

    waitingDocument = document;
    waitingName = presetName;
    waitingStyle = presetStyle;
    askedAt = juce::Time::getMillisecondCounterHiRes();
    stage();
    startTimer (5);
    return true;
}

bool PendingLoad::isWaiting() const noexcept { return waitingDocument.isValid(); }

void PendingLoad::settle()
{
    auto& engine = processor.getEngine();

    // A host restoring a state from another thread: the waiting load gives way to it, and the message thread lets go
    // of it at its next look (see poll) without handing its values to the parameter tree.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        if (! engine.cancelStagedLoad())
            superseded.store (true);
        return;
    }

    if (! waitingDocument.isValid())
        return;

    if (! staged || engine.cancelStagedLoad())
    {
        drop();
        return;
    }

    // The audio thread is putting it in place this very moment, which takes it microseconds.
    while (engine.getStagedLoad() == AudioEngine::StagedLoad::committing)
        std::this_thread::yield();

    complete();
}

void PendingLoad::poll()
{
    if (! waitingDocument.isValid())
    {
        stopTimer();
        return;
    }

    // A state loaded on another thread before this one reached the engine: it gives way.
    if (! staged && superseded.load())
    {
        drop();
        return;
    }

    auto& engine = processor.getEngine();
    const auto state = engine.getStagedLoad();
    if (staged && state == AudioEngine::StagedLoad::committed)
    {
        if (superseded.exchange (false))
        {
            drop();
            engine.releaseStagedLoad();
        }
        else
        {
            complete();
        }
        return;
    }

    // Given up on by a state loaded on another thread before its bar line.
    if (staged && state == AudioEngine::StagedLoad::idle)
    {
        drop();
        return;
    }

    // The engine still holds the load before this one: stage this one as soon as it lets go.
    if (! staged && engine.getClock().isPlaying()
        && juce::Time::getMillisecondCounterHiRes() - askedAt < stagingPatienceMs && ! stage())
        return;

    // The transport stopped before the bar line came (or no audio runs to bring it): the load happens now, as it
    // would have while stopped.
    if (! engine.getClock().isPlaying() || ! staged)
    {
        if (staged && ! engine.cancelStagedLoad())
            return; // the bar line came after all
        const auto document = waitingDocument;
        const auto name = waitingName, style = waitingStyle;
        drop();
        loadNow (document, name, style);
    }
}

bool PendingLoad::stage()
{
    auto& engine = processor.getEngine();
    if (! engine.canStageLoad())
        return false;

    // The values the engine will read from the bar line on: the document's, each as the parameter will hold it, or
    // the ones in place for a document without parameters.
    const auto& document = waitingDocument;
    const bool whole = document.hasType (StateDocument::stateType);
    const auto parameterType = processor.parameters.state.getType();
    const auto saved = whole ? document.getChildWithName (parameterType) : document;
    const auto parameters = saved.isValid() ? sanitisedParameterTree (saved, processor.parameters) : juce::ValueTree();
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        auto value = ranged->convertFrom0to1 (ranged->getValue());
        if (const auto child = parameters.getChildWithProperty (idProperty, ranged->getParameterID()); child.isValid())
            value = ranged->convertFrom0to1 (ranged->convertTo0to1 ((float) child.getProperty (valueProperty)));
        engine.setStagedValue (*ranged, value);
    }

    const auto patterns = whole ? document.getChildWithName (StateDocument::patternsType) : juce::ValueTree();
    auto mode = PlayMode::Pattern;
    int selected = 0;
    if (patterns.isValid())
    {
        auto& bank = engine.getStagedPatterns();
        patternsFromTree (patterns, bank);
        SongPlayer player (bank);
        SongState::read (patterns, bank, player);
        mode = player.getMode();
        selected = player.getSelectedPattern();
    }

    engine.armStagedLoad (patterns.isValid(), mode, selected);
    staged = true;
    return true;
}

bool PendingLoad::loadNow (const juce::ValueTree& document, const juce::String& presetName, const juce::String& presetStyle)
{
    bool accepted = false;
    const auto load = [&]
    {
        accepted = processor.loadStateTree (document);
        if (accepted)
        {
            processor.editorSettings.presetName = presetName;
            processor.editorSettings.presetStyle = presetStyle;
        }
    };

    if (onComplete)
        onComplete (presetName, load);
    else
        load();
    return accepted;
}

void PendingLoad::drop()
{
    stopTimer();
    superseded.store (false);
    waitingDocument = {};
    staged = false;
}

void PendingLoad::complete()
{
    const auto document = waitingDocument;
    const auto name = waitingName, style = waitingStyle;
    drop();

    // The engine already plays the patterns and the values; the parameter tree, the host and the window catch up.
    const auto finish = [&]
    {
        const auto parameterType = processor.parameters.state.getType();
        const auto saved = document.hasType (parameterType) ? document : document.getChildWithName (parameterType);
        if (saved.isValid())
            processor.parameters.replaceState (sanitisedParameterTree (saved, processor.parameters));
        if (const auto patterns = document.getChildWithName (StateDocument::patternsType); patterns.isValid())
        {
            // The engine plays its copy of the staged patterns; the session's patterns become the same.
            auto& engine = processor.getEngine();
            engine.getPatternBank().copyFrom (engine.getStagedPatterns());
            SongState::readArrangement (patterns, engine.getSongPlayer(), engine.getPatternNames());
            processor.session.publishPatterns();
        }
        processor.editorSettings.presetName = name;
        processor.editorSettings.presetStyle = style;
        ++processor.stateRevision;
    };

    if (onComplete)
        onComplete (name, finish);
    else
        finish();

    processor.getEngine().releaseStagedLoad();
}
