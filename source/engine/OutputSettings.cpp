/*
 * Keeps which strips play on outputs of their own as a bit mask, and writes it to and reads it
 * from the host's saved state as an "Outputs" node. That node lists strips 1 to 8 as spaced text
 * and holds midiOut only when MIDI is off.
 */
#include "engine/OutputSettings.h"

namespace
{
constexpr int numStrips = 8;
} // namespace

void OutputSettings::setPlaysOnOwnOutput (int strip, bool own) noexcept
{
    if (strip < 0 || strip >= numStrips)
        return;
    const auto bit = 1u << strip;
    if (own)
        ownOutputs.fetch_or (bit);
    else
        ownOutputs.fetch_and (~bit);
}

juce::ValueTree OutputSettings::toTree() const
{
    const auto strips = ownOutputs.load();
    // MIDI on and no strips is the starting state, so nothing is written.
    if (midiOut.load() && strips == 0)
        return {};

    juce::ValueTree node (type);
    if (! midiOut.load())
        node.setProperty (midiOutProperty, false, nullptr);

    // Strip numbers as the mixer's parameters count them, 1 to 8.
    juce::StringArray numbers;
    for (int j = 0; j < numStrips; ++j)
        if ((strips >> j & 1u) != 0)
            numbers.add (juce::String (j + 1));
    if (! numbers.isEmpty())
        node.setProperty (stripsProperty, numbers.joinIntoString (" "), nullptr);
    return node;
}

void OutputSettings::readFrom (const juce::ValueTree& state)
{
    if (state.hasProperty ("presetName"))
        return;

    const auto node = state.getChildWithName (type);
    midiOut.store ((bool) node.getProperty (midiOutProperty, true));

    uint32_t strips = 0;
    // Tokens that are not plain numbers from 1 to 8 are dropped; "1 3" sets bits 0 and 2, giving
    // 5.
    for (const auto& number : juce::StringArray::fromTokens (node.getProperty (stripsProperty).toString(), " ", ""))
        if (number.containsOnly ("0123456789") && number.getIntValue() >= 1 && number.getIntValue() <= numStrips)
            strips |= 1u << (number.getIntValue() - 1);
    ownOutputs.store (strips);
}
