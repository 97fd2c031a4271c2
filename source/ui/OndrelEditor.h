#pragma once

#include "DesignCanvas.h"
#include "DrumPanel.h"
#include "FineSlider.h"
#include "LookAndFeel_Ondrel.h"
#include "MixerPanel.h"
#include "SequencerPanel.h"
#include "SynthPanel.h"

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
    void parentHierarchyChanged() override;

    // The scale the editor shows its picture at, 0.6 to 2.0.
    double getScale() const noexcept;

    // Resizes the window to a scale, kept to what the screen can show; the user's choice is remembered with the
    // instrument's state.
    void setScale (double scale);

    // A caption painted above a panel.
    struct Section
    {
        juce::String title;
        juce::String hint;
        juce::Colour colour;
        juce::Rectangle<int> area;
    };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void savePreset();
    void loadPreset();

    // What the preset dialogs do with the file the user chose; the message to show, or empty when all went well.
    juce::String savePresetTo (const juce::File& chosen);
    juce::String loadPresetFrom (const juce::File& chosen);
    // What used to be the whole editor, now drawn and laid out on the canvas at the design size.
    void paintCanvas (juce::Graphics& g);
    void layOutCanvas();

    // Sizes the window for a scale; only a size the user chose is remembered.
    void applyScale (double scale, bool chosenByUser);
    // The largest scale up to `preferred` that the screen the window is on can show, with the window's frame.
    double scaleThatFits (double preferred) const;
    void showCanvasMenu();

    void initialise();
    void clearDrumPattern();
    SequencerClock& clock();

    OndrelProcessor& processor;
    LookAndFeel_Ondrel lookAndFeel;
    juce::TooltipWindow tooltipWindow;
    DesignCanvas canvas;

    juce::TextButton playButton { "PLAY" };
    juce::TextButton stopButton { "STOP" };
    FineSlider bpmSlider;
    juce::Label bpmLabel;
    FineSlider swingSlider;
    juce::Label swingLabel;
    juce::Label hostSyncLabel;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    juce::TextButton initButton { "INIT" };
    juce::Label presetNameLabel;
    std::unique_ptr<juce::FileChooser> chooser;
    FineSlider masterSlider;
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

    bool fittedToScreen = false;   // the starting size was checked against the screen, once
    bool scalingFromCode = false;  // a size the editor set itself, not one the user or the host chose

    friend class OndrelEditorTest;
    friend class EditorPresetTest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelEditor)
};
