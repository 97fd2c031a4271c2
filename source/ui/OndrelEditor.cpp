#include "ui/OndrelEditor.h"

#include "engine/OndrelProcessor.h"
#include "engine/PresetFile.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <algorithm>

namespace
{
void setUpCaptionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (11.0f));
    label.setJustificationType (juce::Justification::centredRight);
    label.setColour (juce::Label::textColourId, Palette::text);
}

void setUpBarSlider (juce::Slider& slider, int textBoxWidth)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, 20);
}

// Clicks must leave the keyboard focus with the editor, or the space bar would stop working after the first click.
void keepClicksFromTakingFocus (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr)
            child->setMouseClickGrabsKeyboardFocus (false);
        keepClicksFromTakingFocus (*child);
    }
}

void showWarning (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ondrel", message);
}
} // namespace

OndrelEditor::OndrelEditor (OndrelProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      tooltipWindow (this, 600),
      mixerPanel (p.parameterRefs),
      synthPanel (p.parameterRefs),
      sequencerPanel (p.getEngine().getClock(), p.getEngine().getPatternBank()),
      drumPanel (p.getEngine().getClock(), p.getEngine().getPatternBank(),
                 [this] (DrumInstrument instrument) { processor.getEngine().triggerDrumPreview (instrument); })
{
    setLookAndFeel (&lookAndFeel);

    playButton.setTooltip ("Start the sequencers (space bar)");
    playButton.setColour (juce::TextButton::buttonColourId, Palette::panel);
    playButton.setColour (juce::TextButton::buttonOnColourId, Palette::synthAccent);
    playButton.onClick = [this] { clock().requestStart(); };
    addAndMakeVisible (playButton);

    stopButton.setTooltip ("Stop the sequencers (space bar)");
    stopButton.setColour (juce::TextButton::buttonColourId, Palette::panel);
    stopButton.onClick = [this] { clock().requestStop(); };
    addAndMakeVisible (stopButton);

    setUpCaptionLabel (bpmLabel, "BPM");
    addAndMakeVisible (bpmLabel);
    setUpBarSlider (bpmSlider, 48);
    addAndMakeVisible (bpmSlider);

    setUpCaptionLabel (swingLabel, "SWING");
    addAndMakeVisible (swingLabel);
    setUpBarSlider (swingSlider, 52);
    addAndMakeVisible (swingSlider);

    hostSyncLabel.setFont (makeFont (11.0f, true));
    hostSyncLabel.setColour (juce::Label::textColourId, Palette::drumAccent);
    hostSyncLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (hostSyncLabel);

    saveButton.setTooltip ("Save sound, mixer and patterns as a preset");
    saveButton.onClick = [this] { savePreset(); };
    addAndMakeVisible (saveButton);

    loadButton.setTooltip ("Load a preset");
    loadButton.onClick = [this] { loadPreset(); };
    addAndMakeVisible (loadButton);

    initButton.setTooltip ("Reset all settings and load the demo patterns");
    initButton.onClick = [this] { initialise(); };
    addAndMakeVisible (initButton);

    presetNameLabel.setFont (makeFont (11.0f));
    presetNameLabel.setColour (juce::Label::textColourId, Palette::text.withAlpha (0.7f));
    presetNameLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (presetNameLabel);

    setUpCaptionLabel (masterLabel, "MASTER");
    addAndMakeVisible (masterLabel);
    setUpBarSlider (masterSlider, 64);
    addAndMakeVisible (masterSlider);

    const auto& parameters = processor.parameterRefs;
    bpmAttachment = std::make_unique<SliderAttachment> (parameters.bpm, bpmSlider);
    swingAttachment = std::make_unique<SliderAttachment> (parameters.swing, swingSlider);
    masterAttachment = std::make_unique<SliderAttachment> (parameters.masterVolume, masterSlider);

    addAndMakeVisible (mixerPanel);
    addAndMakeVisible (synthPanel);
    addAndMakeVisible (sequencerPanel);
    addAndMakeVisible (drumPanel);

    clearSynthButton.setTooltip ("Clear the bass pattern");
    clearSynthButton.onClick = [this] { sequencerPanel.clearPattern(); };
    addAndMakeVisible (clearSynthButton);

    clearDrumButton.setTooltip ("Clear the drum pattern");
    clearDrumButton.onClick = [this] { clearDrumPattern(); };
    addAndMakeVisible (clearDrumButton);

    // Slider text boxes are built from the look and feel at hand when their style is set, which for controls
    // configured before joining the editor is JUCE's default one; rebuild them in our colours.
    sendLookAndFeelChange();

    sections[0] = { "MIXER", "send REV / DLY feed the AUX effects", Palette::synthAccent, {} };
    sections[1] = { "BASS SYNTH", "", Palette::synthAccent, {} };
    sections[2] = { "BASS SEQUENCER", "SLIDE glides into the next step  -  ACCENT = louder, brighter",
                    Palette::synthAccent, {} };
    sections[3] = { "DRUM MACHINE", "click: step on/off  -  right-click / shift-click: accent", Palette::drumAccent,
                    {} };

    lastPatternVersion = processor.stateRevision.load();

    // A host keeps the space bar for its own transport; only the standalone application takes it.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        setWantsKeyboardFocus (true);
        keepClicksFromTakingFocus (*this);
    }

    startTimerHz (15);
    setSize (1400, 853);
}

OndrelEditor::~OndrelEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void OndrelEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    g.setColour (Palette::synthAccent);
    g.setFont (makeFont (26.0f, true));
    g.drawText ("Ondrel", 12, 0, 120, 44, juce::Justification::centredLeft, true);

    g.setColour (Palette::panel);
    g.fillRect (0, 43, getWidth(), 1);

    for (const auto& section : sections)
    {
        const auto& area = section.area;
        const int titleWidth = std::min (180, area.getWidth());

        g.setColour (section.colour);
        g.setFont (makeFont (12.0f, true));
        g.drawText (section.title, area.getX(), area.getY(), titleWidth, area.getHeight(),
                    juce::Justification::centredLeft, true);

        g.setColour (Palette::text.withAlpha (0.45f));
        g.setFont (makeFont (10.0f));
        g.drawText (section.hint, area.getX() + titleWidth, area.getY(), std::max (0, area.getWidth() - titleWidth - 70),
                    area.getHeight(), juce::Justification::centredLeft, true);
    }
}

void OndrelEditor::resized()
{
    auto area = getLocalBounds();
    auto bar = area.removeFromTop (44).reduced (4, 8);
    bar.removeFromLeft (130); // the painted title

    playButton.setBounds (bar.removeFromLeft (64).reduced (2, 0));
    stopButton.setBounds (bar.removeFromLeft (64).reduced (2, 0));

    bar.removeFromLeft (12);
    bpmLabel.setBounds (bar.removeFromLeft (34));
    bpmSlider.setBounds (bar.removeFromLeft (170));

    bar.removeFromLeft (8);
    swingLabel.setBounds (bar.removeFromLeft (46));
    swingSlider.setBounds (bar.removeFromLeft (150));

    bar.removeFromLeft (8);
    hostSyncLabel.setBounds (bar.removeFromLeft (150));

    auto right = bar.removeFromRight (250);
    masterLabel.setBounds (right.removeFromLeft (52));
    masterSlider.setBounds (right);

    bar.removeFromRight (12);
    saveButton.setBounds (bar.removeFromLeft (56).reduced (2, 0));
    loadButton.setBounds (bar.removeFromLeft (56).reduced (2, 0));
    initButton.setBounds (bar.removeFromLeft (56).reduced (2, 0));
    bar.removeFromLeft (6);
    presetNameLabel.setBounds (bar);

    sections[0].area = area.removeFromTop (20).reduced (8, 0);
    mixerPanel.setBounds (area.removeFromTop (220).reduced (6, 0));

    sections[1].area = area.removeFromTop (20).reduced (8, 0);
    synthPanel.setBounds (area.removeFromTop (112).reduced (6, 0).withTrimmedTop (2));

    sections[2].area = area.removeFromTop (20).reduced (8, 0);
    sequencerPanel.setBounds (area.removeFromTop (158).reduced (6, 0).withTrimmedTop (2));

    sections[3].area = area.removeFromTop (20).reduced (8, 0);
    drumPanel.setBounds (area.removeFromTop (231).reduced (6, 0).withTrimmedTop (2));

    // The CLEAR buttons sit at the right end of their captions; the hints stop short of them.
    clearSynthButton.setBounds (sections[2].area.removeFromRight (60).reduced (0, 2));
    clearDrumButton.setBounds (sections[3].area.removeFromRight (60).reduced (0, 2));
}

bool OndrelEditor::keyPressed (const juce::KeyPress& key)
{
    // A plain space only: Shift, Ctrl and Alt chords travel on.
    if (getWantsKeyboardFocus() && key == juce::KeyPress::spaceKey)
    {
        if (clock().isPlaying())
            clock().requestStop();
        else
            clock().requestStart();
        return true;
    }

    return false;
}

void OndrelEditor::timerCallback()
{
    auto& c = clock();
    playButton.setToggleState (c.isPlaying(), juce::dontSendNotification);

    // Taken when the window first shows, so the space bar works without a click first. When the system focuses the
    // window later (its own focus event often arrives after that first grab), JUCE hands the keys to the bare
    // window, which ignores them: take them back from there, and only from there.
    if (getWantsKeyboardFocus() && isShowing()
        && (! focusGrabbed || juce::Component::getCurrentlyFocusedComponent() == getTopLevelComponent()))
    {
        grabKeyboardFocus();
        focusGrabbed = true;
    }

    const bool hostSynced = c.isHostSynced();
    hostSyncLabel.setText (hostSynced ? "HOST SYNC " + juce::String (c.getTempo(), 1) + " BPM" : juce::String(),
                           juce::dontSendNotification);
    bpmSlider.setEnabled (! hostSynced);

    // A state restored by the host shows up in the grids here; INIT and preset loads refresh them themselves.
    const int revision = processor.stateRevision.load();
    if (revision != lastPatternVersion)
    {
        lastPatternVersion = revision;
        sequencerPanel.refresh();
        drumPanel.refresh();
    }
}

SequencerClock& OndrelEditor::clock() { return processor.getEngine().getClock(); }

void OndrelEditor::initialise()
{
    processor.resetToInit();
    presetNameLabel.setText ("Init", juce::dontSendNotification);
    lastPatternVersion = processor.stateRevision.load();
    sequencerPanel.refresh();
    drumPanel.refresh();
}

void OndrelEditor::clearDrumPattern()
{
    for (auto& row : processor.getEngine().getPatternBank().drumPatterns[0].steps)
        for (auto& step : row)
            step = DrumStep {};

    drumPanel.refresh();
}

void OndrelEditor::savePreset()
{
    const auto folder = PresetFile::defaultFolder();
    folder.createDirectory();

    chooser = std::make_unique<juce::FileChooser> ("Save Ondrel preset", folder.getChildFile ("My Preset.ondrel"),
                                                   PresetFile::filePattern, true, false, nullptr);

    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (chooserFlags, [safeThis = juce::Component::SafePointer<OndrelEditor> (this)] (const juce::FileChooser& fc)
    {
        if (safeThis == nullptr || fc.getResult() == juce::File())
            return;

        if (const auto message = safeThis->savePresetTo (fc.getResult()); message.isNotEmpty())
            showWarning (message);
    });
}

void OndrelEditor::loadPreset()
{
    chooser = std::make_unique<juce::FileChooser> ("Load Ondrel preset", PresetFile::defaultFolder(),
                                                   PresetFile::filePattern, true, false, nullptr);

    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (chooserFlags, [safeThis = juce::Component::SafePointer<OndrelEditor> (this)] (const juce::FileChooser& fc)
    {
        if (safeThis == nullptr || fc.getResult() == juce::File())
            return;

        if (const auto message = safeThis->loadPresetFrom (fc.getResult()); message.isNotEmpty())
            showWarning (message);
    });
}

juce::String OndrelEditor::savePresetTo (const juce::File& chosen)
{
    const auto file = PresetFile::withPresetExtension (chosen);

    if (! PresetFile::save (processor.createStateTree(), file))
        return PresetFile::saveFailedMessage (file);

    presetNameLabel.setText (PresetFile::presetNameOf (file), juce::dontSendNotification);
    return {};
}

juce::String OndrelEditor::loadPresetFrom (const juce::File& chosen)
{
    if (! processor.loadStateTree (PresetFile::read (chosen)))
        return PresetFile::notAPresetMessage (chosen);

    // The name on the file, not the one inside it: the user may have renamed or copied it.
    presetNameLabel.setText (PresetFile::presetNameOf (chosen), juce::dontSendNotification);
    lastPatternVersion = processor.stateRevision.load();
    sequencerPanel.refresh();
    drumPanel.refresh();
    return {};
}
