#pragma once

#include "engine/OndrelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the plug-in formats and the standalone application run: the processor with its editor. Only this shell
// knows both; the engine below it never sees the editor.
class OndrelPlugin final : public OndrelProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
};

// The factory the plug-in wrappers call once.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
