#pragma once

#include "DrumPanel.h"
#include "LookAndFeel_Ondrel.h"
#include "MixerPanel.h"
#include "PatternBrowser.h"
#include "PatternControl.h"
#include "PatternValueBox.h"
#include "SequencerPanel.h"
#include "SynthPanel.h"
#include "sequencer/SongModel.h"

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
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void savePreset();
    void loadPreset();

    // What the preset dialogs do with the file the user chose; the message to show, or empty when all went well.
    juce::String savePresetTo (const juce::File& chosen);
    juce::String loadPresetFrom (const juce::File& chosen);
    void initialise();
    void clearDrumPattern();
    SequencerClock& clock();

    // The panels, the caption controls and the PATTERN control follow the selected pattern; `force` re-reads it
    // even when the selection stayed (its content or settings changed).
    void showSelectedPattern (bool force = false);
    void setPatternsViewVisible (bool shouldBeVisible);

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

    // Patterns and the song: the PATTERN control in the transport bar (in the room of the host-sync readout, which
    // keeps its place), the pattern's name, length and transpose in the captions, and the patterns view.
    SongModel songModel;
    PatternControl patternControl;
    juce::Label synthPatternLabel, drumPatternLabel;
    PatternValueBox synthLengthBox { "LENGTH", 1, 16, "Steps of this bass pattern before it repeats" };
    PatternValueBox transposeBox { "TRANSPOSE", -24, 24, "Semitones added to every note of this bass pattern", true };
    PatternValueBox drumLengthBox { "LENGTH", 1, 16, "Steps of this drum pattern before it repeats" };
    PatternBrowser patternBrowser { songModel };
    int shownPattern = -1;

    friend class OndrelEditorTest;
    friend class EditorPresetTest;
    friend class PatternEditingTest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelEditor)
};
