#include "engine/EditorSettings.h"

#include <cmath>

namespace
{
// Longer names come from no file system; the cap only keeps a malformed document from filling the label.
constexpr int maxNameLength = 255;
} // namespace

juce::ValueTree EditorSettings::toTree() const
{
    if (scale <= 0.0 && presetName.isEmpty())
        return {};

    juce::ValueTree node (type);
    if (scale > 0.0)
        node.setProperty (scaleProperty, scale, nullptr);
    if (presetName.isNotEmpty())
        node.setProperty (presetNameProperty, presetName, nullptr);
    if (presetName.isNotEmpty() && presetStyle.isNotEmpty())
        node.setProperty (presetStyleProperty, presetStyle, nullptr);
    return node;
}

void EditorSettings::readFrom (const juce::ValueTree& state)
{
    const auto node = state.getChildWithName (type);
    if (! node.isValid())
    {
        presetName = state.getProperty (presetNameProperty).toString().substring (0, maxNameLength);
        presetStyle = {};
        return;
    }

    // The editor clamps the scale to what it can show; here only a value that is no scale at all is dropped.
    const auto storedScale = (double) node.getProperty (scaleProperty, 0.0);
    scale = std::isfinite (storedScale) && storedScale > 0.0 ? storedScale : 0.0;
    presetName = node.getProperty (presetNameProperty).toString().substring (0, maxNameLength);
    presetStyle = node.getProperty (presetStyleProperty).toString().substring (0, maxNameLength);
}
