#pragma once

#include "ui/FineSlider.h"
#include "engine/ParameterReferences.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// The synth voice's fourteen knobs, grouped under painted boxes; every value lives in the parameter tree.
class SynthPanel : public juce::Component
{
public:
    explicit SynthPanel (const ParameterReferences& parameters);
    ~SynthPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Knob
    {
        FineSlider slider;
        juce::Label label;
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
    };

    struct Group
    {
        juce::String name;
        juce::Colour colour;
        int firstKnob = 0;
        int knobCount = 0;
    };

    using KnobSpec = std::pair<const char*, juce::RangedAudioParameter&>; // knob text, parameter

    void addGroup (const juce::String& name, juce::Colour colour, std::initializer_list<KnobSpec> knobSpecs);
    int getKnobWidth() const noexcept;

    const ParameterReferences& parameters; // for each knob's unit in its tooltip
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<Group> groups;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPanel)
};
