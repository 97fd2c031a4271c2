#include "engine/PendingLoad.h"

#include "engine/OndrelProcessor.h"
#include "engine/SongState.h"
#include "engine/StateDocument.h"

#include <thread>

namespace
{
const juce::Identifier idProperty { "id" }, valueProperty { "value" };
} // namespace

PendingLoad::PendingLoad (OndrelProcessor& p) : processor (p) {}

PendingLoad::~PendingLoad() { stopTimer(); }

bool PendingLoad::request (const juce::ValueTree& document, const juce::String& presetName, const juce::String& presetStyle)
{
    auto& engine = processor.getEngine();
    const bool whole = document.hasType (StateDocument::stateType);
    const auto parameterType = processor.parameters.state.getType();
    if (! whole && ! document.hasType (parameterType))
        return false;

    // A load still waiting gives way to this one; one already in place is finished first.
    if (engine.getStagedLoad() == AudioEngine::StagedLoad::armed && engine.cancelStagedLoad())
        waitingDocument = {};
    settle();

    const auto runNow = [&]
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
    };

    if (! engine.getClock().isPlaying() || ! engine.canStageLoad())
        return runNow();

    // The values the engine will read from the bar line on: the document's, each as the parameter will hold it, or
    // the ones in place for a document without parameters.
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
        auto& staged = engine.getStagedPatterns();
        patternsFromTree (patterns, staged);
        SongPlayer player (staged);
        SongState::read (patterns, staged, player);
        mode = player.getMode();
        selected = player.getSelectedPattern();
    }

    waitingDocument = document;
    waitingName = presetName;
    waitingStyle = presetStyle;
    engine.armStagedLoad (patterns.isValid(), mode, selected);
    startTimer (5);
    return true;
}

bool PendingLoad::isWaiting() const noexcept { return waitingDocument.isValid(); }

void PendingLoad::settle()
{
    if (! waitingDocument.isValid())
        return;

    auto& engine = processor.getEngine();
    if (engine.cancelStagedLoad())
    {
        waitingDocument = {};
        stopTimer();
        return;
    }

    // The audio thread is putting it in place this very moment, which takes it microseconds.
    while (engine.getStagedLoad() == AudioEngine::StagedLoad::committing)
        std::this_thread::yield();

    complete();
}

void PendingLoad::timerCallback()
{
    auto& engine = processor.getEngine();
    const auto state = engine.getStagedLoad();

    if (state == AudioEngine::StagedLoad::committed)
    {
        complete();
        return;
    }

    // The transport stopped before the bar line came: the load happens now, as it would have while stopped.
    if (state == AudioEngine::StagedLoad::armed && ! engine.getClock().isPlaying() && engine.cancelStagedLoad())
    {
        stopTimer();
        const auto document = std::exchange (waitingDocument, {});
        request (document, waitingName, waitingStyle);
    }
}

void PendingLoad::complete()
{
    stopTimer();
    const auto document = std::exchange (waitingDocument, {});
    if (! document.isValid())
        return;

    // The engine already plays the patterns and the values; the parameter tree, the host and the window catch up.
    const auto finish = [&]
    {
        const auto parameterType = processor.parameters.state.getType();
        const auto saved = document.hasType (parameterType) ? document : document.getChildWithName (parameterType);
        if (saved.isValid())
            processor.parameters.replaceState (sanitisedParameterTree (saved, processor.parameters));
        processor.editorSettings.presetName = waitingName;
        processor.editorSettings.presetStyle = waitingStyle;
        ++processor.stateRevision;
    };

    if (onComplete)
        onComplete (waitingName, finish);
    else
        finish();

    processor.getEngine().releaseStagedLoad();
}
