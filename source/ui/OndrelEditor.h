#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class OndrelProcessor;

class OndrelEditor : public juce::AudioProcessorEditor
{
public:
    explicit OndrelEditor (OndrelProcessor& processor);
    ~OndrelEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    OndrelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelEditor)
};
