#pragma once

#include <juce_data_structures/juce_data_structures.h>

class OndrelProcessor;

// The snapshots the undo history keeps: state documents holding only the part an edit can change - the patterns,
// one parameter, or everything - so putting one back touches nothing else.
class EditSnapshot
{
public:
    // Every pattern that differs from a fresh one, and the chain.
    static juce::ValueTree patterns (OndrelProcessor& processor);

    // One parameter's value, now or at the given normalised value.
    static juce::ValueTree parameter (OndrelProcessor& processor, const juce::String& parameterId);
    static juce::ValueTree parameterAt (OndrelProcessor& processor, const juce::String& parameterId,
                                        float normalisedValue);

    // Every parameter and every pattern, and the preset name the window shows (INIT, a preset load).
    static juce::ValueTree wholeState (OndrelProcessor& processor);

    // Puts a snapshot back. Parameters change as gestures the host hears; patterns are written field by field in
    // place, never cleared first, so a pattern that plays meanwhile keeps playing. Message thread.
    static void restore (OndrelProcessor& processor, const juce::ValueTree& snapshot);
};
