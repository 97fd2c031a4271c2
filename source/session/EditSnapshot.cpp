/*
 * Builds the snapshots the undo history keeps and puts them back. Each snapshot is a state
 * document whose children are only the parts it captured: a parameters node, a patterns node, or,
 * for a whole state, both plus the preset name and style as properties. `patterns` and
 * `wholeState` both start from `arrangedPatterns`; `wholeState` adds `SongState::write` on top.
 * `restore` looks for each part by its type and handles only the parts it finds. So a pattern
 * snapshot leaves parameters untouched, and a parameter snapshot leaves patterns untouched.
 * Parameters go back first, then patterns, then the arrangement, and last the mode and selection.
 */
#include "session/EditSnapshot.h"

#include "engine/OndrelProcessor.h"
#include "engine/SongState.h"
#include "engine/StateDocument.h"

#include <memory>
#include <vector>

namespace
{
const juce::Identifier parameterType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

// Every snapshot shares this root type, so `restore` finds its parts by child name and needs no
// tag saying which kind it is.
juce::ValueTree document() { return juce::ValueTree (StateDocument::stateType); }

// Each child names a parameter by `id` and holds its value in plain units. An unknown id, or a
// child without a value, is skipped rather than set to anything.
void restoreParameters (OndrelProcessor& processor, const juce::ValueTree& parameterTree)
{
    for (const auto& child : parameterTree)
    {
        auto* parameter = processor.parameters.getParameter (child.getProperty (idProperty).toString());
        if (parameter == nullptr || ! child.hasProperty (valueProperty))
            continue;

        const auto target = parameter->convertTo0to1 ((float) child.getProperty (valueProperty));
        // An exact match is skipped, so putting back a snapshot sends the host no gesture for a
        // parameter that did not move.
        if (target == parameter->getValue())
            continue;

        // The begin/end pair around the set lets the host record the change as one automation
        // gesture, as the header promises.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target);
        parameter->endChangeGesture();
    }
}

// The snapshot is parsed into a separate bank first, so a partial or odd tree is turned into
// complete patterns before the live bank is touched.
void restorePatterns (PatternBank& bank, const juce::ValueTree& patterns)
{
    // Read into a bank of its own first: the live bank only ever sees each field go from its old to its new value.
    auto restored = std::make_unique<PatternBank>();
    patternsFromTree (patterns, *restored);

    bank.synthPatterns = restored->synthPatterns;
    bank.drumPatterns = restored->drumPatterns;

    // The restored chain is built and compared entry by entry. `setChain` runs only when the
    // length or an entry differs. For example, a restored {0,1} against a live {0,1,2} differs in
    // length, so the chain is set.
    std::vector<int> chain;
    bool chainChanged = restored->getChainLength() != bank.getChainLength();
    for (int i = 0; i < restored->getChainLength(); ++i)
    {
        chain.push_back (restored->getChainEntry (i));
        chainChanged = chainChanged || chain.back() != bank.getChainEntry (i);
    }
    if (chainChanged)
        bank.setChain (chain);
}

// The patterns with the song's loop range and the patterns' names, which song edits change beside them.
juce::ValueTree arrangedPatterns (OndrelProcessor& processor)
{
    auto& engine = processor.getEngine();
    auto patterns = everyChangedPatternToTree (engine.getPatternBank());
    SongState::writeArrangement (engine.getSongPlayer(), engine.getPatternNames(), patterns);
    return patterns;
}
} // namespace

juce::ValueTree EditSnapshot::patterns (OndrelProcessor& processor)
{
    auto snapshot = document();
    snapshot.appendChild (arrangedPatterns (processor), nullptr);
    return snapshot;
}

// Takes the parameter's current normalised value. An unknown id passes 0, and `parameterAt` then
// returns an empty parameters node, which `restore` treats as nothing to do.
juce::ValueTree EditSnapshot::parameter (OndrelProcessor& processor, const juce::String& parameterId)
{
    const auto* p = processor.parameters.getParameter (parameterId);
    return parameterAt (processor, parameterId, p != nullptr ? p->getValue() : 0.0f);
}

// The value is stored in plain units through `convertFrom0to1`, and `restoreParameters` converts
// it back. The node takes the processor state's type so that `restore` can find it.
juce::ValueTree EditSnapshot::parameterAt (OndrelProcessor& processor, const juce::String& parameterId,
                                           float normalisedValue)
{
    juce::ValueTree parameters (processor.parameters.state.getType());
    if (auto* p = processor.parameters.getParameter (parameterId))
        parameters.appendChild (juce::ValueTree (parameterType, { { idProperty, parameterId },
                                                                  { valueProperty, p->convertFrom0to1 (normalisedValue) } }),
                                nullptr);

    auto snapshot = document();
    snapshot.appendChild (parameters, nullptr);
    return snapshot;
}

juce::ValueTree EditSnapshot::wholeState (OndrelProcessor& processor)
{
    auto snapshot = document();
    // The preset name property marks the snapshot as a whole state. `restore` tests only for it
    // and then reads the style beside it.
    snapshot.setProperty (EditorSettings::presetNameProperty, processor.editorSettings.presetName, nullptr);
    snapshot.setProperty (EditorSettings::presetStyleProperty, processor.editorSettings.presetStyle, nullptr);
    snapshot.appendChild (processor.parameters.copyState(), nullptr);
    auto patterns = arrangedPatterns (processor);
    // On top of the arranged patterns, this writes the song data that `restore` looks for through
    // `SongState::mode`.
    SongState::write (processor.getEngine().getSongPlayer(), patterns);
    snapshot.appendChild (patterns, nullptr);
    return snapshot;
}

void EditSnapshot::restore (OndrelProcessor& processor, const juce::ValueTree& snapshot)
{
    if (snapshot.hasProperty (EditorSettings::presetNameProperty))
    {
        processor.editorSettings.presetName = snapshot.getProperty (EditorSettings::presetNameProperty).toString();
        processor.editorSettings.presetStyle = snapshot.getProperty (EditorSettings::presetStyleProperty).toString();
    }

    // Only parameters present in the snapshot are touched. A one-parameter snapshot therefore
    // leaves every other parameter as it is.
    if (const auto parameters = snapshot.getChildWithName (processor.parameters.state.getType()); parameters.isValid())
        restoreParameters (processor, parameters);

    if (const auto patterns = snapshot.getChildWithName (StateDocument::patternsType); patterns.isValid())
    {
        auto& engine = processor.getEngine();
        restorePatterns (engine.getPatternBank(), patterns);
        // The arrangement is read after the bank is restored, so the names and loop range land on
        // the restored patterns.
        SongState::readArrangement (patterns, engine.getSongPlayer(), engine.getPatternNames());

        // Only a whole state carries the mode and the selection; an edit of the patterns leaves them as they are.
        if (patterns.hasProperty (SongState::mode))
            SongState::read (patterns, engine.getPatternBank(), engine.getSongPlayer());
    }
}
