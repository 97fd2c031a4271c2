#pragma once

#include "engine/OndrelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the plug-in formats and the standalone application run: the processor with its editor. Only this shell
// knows both; the engine below it never sees the editor. createPluginFilter (declared by JUCE) makes one.
class OndrelPlugin final : public OndrelProcessor
{
public:
    // In a plug-in host with the strips' outputs and MIDI out; as the standalone application with one stereo output.
    OndrelPlugin();

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
};
