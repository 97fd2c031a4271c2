#pragma once

#include "engine/DrumInstrument.h"
#include "engine/ParameterReferences.h"
#include "ui/FineSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// One drum voice's own controls in a line: its name, then TUNE, DECAY, LEVEL and, where the voice has one, TONE,
// each a small bar that shows its value. The window puts it in the drum machine's caption and shows the voice of
// the selected row.
class DrumVoiceStrip : public juce::Component
{
public:
    static constexpr int numControls = 4;
    static constexpr const char* captions[numControls] { "TUNE", "DECAY", "LEVEL", "TONE" };

    explicit DrumVoiceStrip (const ParameterReferences& parameters);

    // Attaches the controls to the voice's parameters.
    void showVoice (DrumInstrument voice);
    DrumInstrument getVoice() const noexcept { return voice; }

    // TUNE, DECAY, LEVEL, TONE; TONE is hidden for a voice without one.
    FineSlider& control (int index) { return sliders[(size_t) index]; }
    juce::Label& nameLabel() noexcept { return name; }

    void resized() override;

private:
    const ParameterReferences& parameters;
    DrumInstrument voice = DrumInstrument::Kick;

    juce::Label name;
    std::array<juce::Label, numControls> captionLabels;
    std::array<FineSlider, numControls> sliders;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, numControls> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumVoiceStrip)
};
