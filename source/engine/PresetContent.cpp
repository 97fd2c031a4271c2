/*
 * Takes a snapshot of the instrument's parameter values and patterns and compares two snapshots.
 * The snapshot comes either from the processor as it stands or from the processor as it would
 * stand after loading a given document. The document form starts from the live snapshot and
 * overwrites only what the document carries, so a document without parameters or patterns keeps
 * the instrument's own. Patterns pass through a PatternBank and back, so both forms serialise the
 * same way.
 */
#include "engine/PresetContent.h"

#include "engine/OndrelProcessor.h"
#include "engine/StateDocument.h"

#include <cmath>
#include <memory>

PresetContent PresetContent::of (OndrelProcessor& processor)
{
    PresetContent content;
    // Stored as normalised values in getParameters order. The document form relies on this order
    // to overwrite them by index.
    for (auto* parameter : processor.getParameters())
        content.values.push_back (parameter->getValue());
    content.patterns = patternsToTree (processor.getEngine().getPatternBank());
    return content;
}

PresetContent PresetContent::of (const juce::ValueTree& document, OndrelProcessor& processor)
{
    const auto parameterType = processor.parameters.state.getType();
    const bool whole = document.hasType (StateDocument::stateType);
    // A document of neither type yields the empty content, which isEmpty reports.
    if (! whole && ! document.hasType (parameterType))
        return {};

    auto content = of (processor);

    static const juce::Identifier id { "id" }, value { "value" };
    const auto saved = whole ? document.getChildWithName (parameterType) : document;
    if (saved.isValid())
    {
        // Sanitised through sanitisedParameterTree, the same step PendingLoad takes before values
        // reach the engine or the tree.
        const auto sanitised = sanitisedParameterTree (saved, processor.parameters);
        const auto& all = processor.getParameters();
        for (int i = 0; i < all.size(); ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[i]))
                if (const auto child = sanitised.getChildWithProperty (id, ranged->getParameterID()); child.isValid())
                    content.values[(size_t) i] = ranged->convertTo0to1 ((float) child.getProperty (value));
    }

    if (const auto patterns = whole ? document.getChildWithName (StateDocument::patternsType) : juce::ValueTree();
        patterns.isValid())
    {
        // Read into a bank and written back, so the tree has exactly the form patternsToTree gives
        // the live snapshot. A difference in layout alone then does not break isEquivalentTo.
        const auto bank = std::make_unique<PatternBank>();
        patternsFromTree (patterns, *bank);
        content.patterns = patternsToTree (*bank);
    }

    return content;
}

bool PresetContent::matches (const PresetContent& other) const
{
    if (values.size() != other.values.size() || ! patterns.isEquivalentTo (other.patterns))
        return false;

    // The tolerance is in normalised units: 0.50005 against 0.5 still matches, 0.5002 does not.
    for (size_t i = 0; i < values.size(); ++i)
        if (std::abs (values[i] - other.values[i]) > 1.0e-4f)
            return false;

    return true;
}
