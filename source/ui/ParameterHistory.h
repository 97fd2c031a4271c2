#pragma once

#include "session/EditHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class OndrelProcessor;

// Brings knob, fader and switch moves into the undo history, where no host keeps them (the standalone application):
// a drag, a wheel turn or a click is one step, and so is a value typed into a box. Changes made by an undo, by INIT or
// by a preset load are theirs, not new steps. Message thread; changes reported from any other thread are ignored.
class ParameterHistory : private juce::AudioProcessorParameter::Listener
{
public:
    ParameterHistory (OndrelProcessor& processor, EditHistory& history);
    ~ParameterHistory() override;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    struct Watched
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float lastValue = 0.0f;     // normalised, as last reported
        float gestureStart = 0.0f;  // normalised, when the open gesture began
        bool inGesture = false;
    };

    void recordStep (Watched& watched, float before, float after);

    OndrelProcessor& processor;
    EditHistory& history;
    std::vector<Watched> watched; // by parameter index

    JUCE_DECLARE_NON_COPYABLE (ParameterHistory)
};
