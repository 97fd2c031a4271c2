/*
 * Writes the last export's rate, format and loop count as properties of one node and reads them
 * back, clamping each value to its range.
 */
#include "session/ExportSettings.h"

#include "engine/ExportJob.h"

namespace
{
const juce::Identifier rateProperty { "rate" }, formatProperty { "format" }, loopsProperty { "loops" };
} // namespace

juce::ValueTree ExportSettings::toTree() const
{
    return juce::ValueTree (type, { { rateProperty, rateChoice }, { formatProperty, formatChoice }, { loopsProperty, loops } });
}

void ExportSettings::readFrom (const juce::ValueTree& state)
{
    // With no such node, `getProperty` returns each fallback, so every setting resets to its
    // default. A stored rate of 7 clamps to 3, and a stored loop count of 0 becomes 1.
    const auto node = state.getChildWithName (type);
    const ExportSettings defaults;
    rateChoice = juce::jlimit (0, numRateChoices - 1, (int) node.getProperty (rateProperty, defaults.rateChoice));
    formatChoice = juce::jlimit (0, numFormatChoices - 1, (int) node.getProperty (formatProperty, defaults.formatChoice));
    loops = juce::jlimit (1, ExportJob::maxLoops, (int) node.getProperty (loopsProperty, defaults.loops));
}
