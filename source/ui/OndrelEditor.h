#pragma once

#include "ui/DrumPanel.h"
#include "ui/LookAndFeel_Ondrel.h"
#include "ui/MixerPanel.h"
#include "ui/SequencerPanel.h"
#include "ui/SynthPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class OndrelProcessor;

// The one window: transport bar along the top, then mixer, synth, synth sequencer and drum machine.
class OndrelEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit OndrelEditor (OndrelProcessor& processor);
    ~OndrelEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

    // A caption painted above a panel.
    struct Section
    {
        juce::String title;
        juce::String hint;
        juce::Colour colour;
        juce::Rectangle<int> area;
    };

private:
    using SliderAttachment = juce::SliderParameterAttachment;

    void savePreset();
    void loadPreset();

    // What the preset dialogs do with the file the user chose; the message to show, or empty when all went well.
    juce::String savePresetTo (const juce::File& chosen);
    juce::String loadPresetFrom (const juce::File& chosen);
    void initialise();
    void clearDrumPattern();
    SequencerClock& clock();

    OndrelProcessor& processor;
    LookAndFeel_Ondrel lookAndFeel;
    juce::TooltipWindow tooltipWindow;

    juce::TextButton playButton { "PLAY" };
    juce::TextButton stopButton { "STOP" };
    juce::Slider bpmSlider;
    juce::Label bpmLabel;
    juce::Slider swingSlider;
    juce::Label swingLabel;
    juce::Label hostSyncLabel;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    juce::TextButton initButton { "INIT" };
    juce::Label presetNameLabel;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Slider masterSlider;
    juce::Label masterLabel;
    std::unique_ptr<SliderAttachment> bpmAttachment, swingAttachment, masterAttachment;

    MixerPanel mixerPanel;
    SynthPanel synthPanel;
    SequencerPanel sequencerPanel;
    DrumPanel drumPanel;

    juce::TextButton clearSynthButton { "CLEAR" };
    juce::TextButton clearDrumButton { "CLEAR" };

    std::array<Section, 4> sections;
    int lastPatternVersion = 0;
    bool focusGrabbed = false;

    friend class OndrelEditorTest;
    friend class EditorPresetTest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelEditor)
};
