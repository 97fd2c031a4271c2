/*
 * Joins the engine's pattern bank, song player and pattern names to the song model, the generators
 * and the undo history. The history captures pattern snapshots and restores them through
 * `restore`, which publishes the bank and calls `onRestored`. Every edit also publishes through
 * `afterEdit`. A state revision counter tells loads the history saw apart from loads made
 * elsewhere, and history is cleared for the latter. The user settings are saved as an optional
 * node.
 */
#include "session/Session.h"

#include "engine/OndrelProcessor.h"
#include "session/EditSnapshot.h"

namespace
{
const juce::Identifier drumRowProperty { "drumRow" };
} // namespace

// Members are built in declaration order: the history, then the song model, then the generators.
// The generators take the song model, which already exists by then. The history's lambdas only
// store `this` for later calls.
Session::Session (OndrelProcessor& p)
    : processor (p),
      history ([this] { return EditSnapshot::patterns (processor); }, [this] (const juce::ValueTree& s) { restore (s); }),
      songModel (p.getEngine().getPatternBank(), p.getEngine().getSongPlayer()),
      generators (p.getEngine().getPatternBank(), songModel),
      knownRevision (p.stateRevision.load())
{
    songModel.attachNames (p.getEngine().getPatternNames());
    generators.setHistory (&history);
    history.afterEdit = [this] { publishPatterns(); };
}

Session::~Session() = default;

void Session::setSelectedDrumRow (int row) noexcept { selectedDrumRow = juce::jlimit (0, DrumPattern::numRows - 1, row); }

bool Session::pastePattern (int number)
{
    if (! songModel.canPaste())
        return false;

    history.perform ("Paste pattern", [&] { songModel.pastePattern (number); });
    return true;
}

void Session::clearPattern (int number)
{
    history.perform ("Clear pattern", [&] { songModel.clearPattern (number); });
}

bool Session::undo()
{
    // A load waiting for its bar line is finished or dropped before the history moves, so undo
    // never steps under a load still in flight.
    processor.pendingLoad.settle();
    return history.undo();
}

bool Session::redo()
{
    processor.pendingLoad.settle();
    return history.redo();
}

void Session::publishPatterns() { processor.getEngine().publishPatterns(); }

bool Session::catchUpWithState()
{
    // Example: with `knownRevision` at 4 and the processor at 5, the history is cleared and this
    // returns true. The next call sees 5 == 5 and returns false.
    const auto revision = processor.stateRevision.load();
    if (revision == knownRevision)
        return false;

    knownRevision = revision;
    history.clear();
    return true;
}

void Session::stateLoadedHere() noexcept { knownRevision = processor.stateRevision.load(); }

void Session::restore (const juce::ValueTree& snapshot)
{
    EditSnapshot::restore (processor, snapshot);
    // A restored snapshot may have changed the patterns, so the bank is handed to the audio thread
    // here as well.
    publishPatterns();
    if (onRestored)
        onRestored();
}

juce::ValueTree Session::toTree() const
{
    juce::ValueTree node (type, { { drumRowProperty, selectedDrumRow } });
    node.appendChild (generators.settingsToTree(), nullptr);
    node.appendChild (exportSettings.toTree(), nullptr);

    // Nothing chosen yet: no node, so a document of an earlier version is written back as it was.
    juce::ValueTree defaults (type, { { drumRowProperty, 0 } });
    defaults.appendChild (PatternGenerators::defaultSettingsTree(), nullptr);
    defaults.appendChild (ExportSettings().toTree(), nullptr);
    // Equivalence compares properties and children. A session left entirely at defaults therefore
    // writes no node at all.
    return node.isEquivalentTo (defaults) ? juce::ValueTree() : node;
}

void Session::readFrom (const juce::ValueTree& state)
{
    const auto node = state.getChildWithName (type);
    if (! node.isValid())
        return;

    // The setter clamps the row to 0..numRows-1. The export settings look for their own child
    // under this node.
    setSelectedDrumRow (node.getProperty (drumRowProperty, 0));
    generators.settingsFromTree (node.getChildWithName (PatternGenerators::settingsType));
    exportSettings.readFrom (node);
}
