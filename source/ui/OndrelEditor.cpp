/*
 * Builds the plug-in's editor: a transport bar, preset controls, the mixer, bass synth, bass
 * sequencer and drum machine panels, and the pop-ups around them, with each control's callback
 * wired to the processor, the session, its undo history or the generators. Once everything is
 * built, every child except the tooltip window moves onto one canvas, which is laid out at a fixed
 * design size and scaled as a whole by an affine transform whenever the editor is resized. A 15 Hz
 * timer polls the things no callback reports: the clock's play state, host sync, overlays that
 * close, window focus, states restored by the host and the pattern that playback has moved to.
 * Saving, loading, INIT and the play warning run through asynchronous choosers and dialogs, and
 * their callbacks hold a SafePointer so that a window closed in the meantime is skipped.
 */
#include "ui/OndrelEditor.h"

#include "engine/ExportJob.h"
#include "engine/OndrelProcessor.h"
#include "engine/PresetFile.h"
#include "session/EditSnapshot.h"
#include "ui/EditorScale.h"
#include "ui/EuclidPanel.h"
#include "ui/GeneratorMenus.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/ParameterControl.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
// Sets the text without notification, so no listener fires while the editor is still being built.
void setUpCaptionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (11.0f));
    label.setJustificationType (juce::Justification::centredRight);
    label.setColour (juce::Label::textColourId, Palette::text);
}

// The text box sits right of the bar, is editable (the false is the read-only flag) and is 20
// pixels high, with a width chosen per slider.
void setUpBarSlider (juce::Slider& slider, int textBoxWidth)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, 20);
}

// Clicks must leave the keyboard focus with the editor, or the space bar would stop working after the first click.
void keepClicksFromTakingFocus (juce::Component& parent)
{
    // Recurses through every depth, so buttons and sliders nested inside panels are reached too;
    // other components keep their own setting, but their children are still visited.
    for (auto* child : parent.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr)
            child->setMouseClickGrabsKeyboardFocus (false);
        keepClicksFromTakingFocus (*child);
    }
}

// Asynchronous, so the caller returns at once and the box shows later.
void showWarning (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ondrel", message);
}
} // namespace

// The drum panel's preview callback captures this, so it reaches the processor member only when a
// pad is actually triggered, not during construction.
OndrelEditor::OndrelEditor (OndrelProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      tooltipWindow (this, 600),
      session (p.session),
      history (p.session.getHistory()),
      mixerPanel (p.parameterRefs),
      synthPanel (p.parameterRefs),
      sequencerPanel (p.getEngine().getClock(), p.getEngine().getPatternBank()),
      drumPanel (p.getEngine().getClock(), p.getEngine().getPatternBank(),
                 [this] (DrumInstrument instrument) { processor.getEngine().triggerDrumPreview (instrument); }),
      songModel (p.session.getSongModel()),
      drumVoiceStrip (p.parameterRefs),
      generators (p.session.getGenerators())
{
    // The destructor clears this again before the lookAndFeel member is destroyed.
    setLookAndFeel (&lookAndFeel);

    playButton.setTooltip ("Start the sequencers (space bar)");
    playButton.setColour (juce::TextButton::buttonColourId, Palette::panel);
    playButton.setColour (juce::TextButton::buttonOnColourId, Palette::synthAccent);
    // Goes through play(), which checks for an audio output first; STOP below asks the clock
    // directly.
    playButton.onClick = [this] { play(); };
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

    saveButton.setTooltip ("Save sound, mixer and patterns over the current preset, or as a new one (Ctrl+S).   "
                           "Right-click: Save As (Ctrl+Shift+S)");
    // A right click sets saveRightClicks.pressed before this click arrives; std::exchange returns
    // that flag and clears it, so a right click opens only the menu and the next left click saves
    // as usual.
    saveButton.onClick = [this]
    {
        if (! std::exchange (saveRightClicks.pressed, false))
            savePreset();
    };
    saveRightClicks.onRightClick = [this] { showSaveMenu(); };
    // The listener is removed in the destructor, before saveRightClicks is destroyed.
    saveButton.addMouseListener (&saveRightClicks, false);
    addAndMakeVisible (saveButton);

    loadButton.setTooltip ("Load a preset (Ctrl+O)");
    loadButton.onClick = [this] { loadPreset(); };
    addAndMakeVisible (loadButton);

    initButton.setTooltip ("Reset all settings and load the demo patterns (asks first when there are unsaved changes; "
                           "UNDO brings everything back)");
    initButton.onClick = [this] { initialise(); };
    addAndMakeVisible (initButton);

    presetNameLabel.setFont (makeFont (11.0f));
    presetNameLabel.setColour (juce::Label::textColourId, Palette::text.withAlpha (0.7f));
    presetNameLabel.setJustificationType (juce::Justification::centredLeft);
    // Starts with the name kept in the processor's settings, so a reopened window shows the preset
    // still loaded.
    presetNameLabel.setText (processor.editorSettings.presetName, juce::dontSendNotification);
    addAndMakeVisible (presetNameLabel);

    // A load made from the preset controls is reported to the session as made here, then the
    // panels are redrawn, the same two steps INIT takes.
    presets.onLoaded = [this]
    {
        session.stateLoadedHere();
        refreshPanels();
    };
    // Opening the preset list closes the pattern browser, and opening the browser closes the list,
    // so the two drop-downs never show together.
    presets.onListOpening = [this] { setPatternsViewVisible (false); };
    addAndMakeVisible (presets.previousButton);
    addAndMakeVisible (presets.nextButton);
    addAndMakeVisible (presets.browser);

    setUpCaptionLabel (masterLabel, "MASTER");
    addAndMakeVisible (masterLabel);
    setUpBarSlider (masterSlider, 64);
    addAndMakeVisible (masterSlider);

    const auto& parameters = processor.parameterRefs;
    // The attachments are members, so the sliders stay bound to their parameters for the editor's
    // whole life.
    bpmAttachment = ParameterControl::attach (parameters.bpm, bpmSlider);
    swingAttachment = ParameterControl::attach (parameters.swing, swingSlider);
    masterAttachment = ParameterControl::attach (parameters.masterVolume, masterSlider);

    // References, not copies: the loop below sets tooltips on the editor's own sliders.
    const std::tuple<FineSlider&, const juce::RangedAudioParameter&, const char*> barSliders[] {
        { bpmSlider, parameters.bpm, "TEMPO" },
        { swingSlider, parameters.swing, "SWING" },
        { masterSlider, parameters.masterVolume, "MASTER" }
    };
    for (auto& [slider, parameter, name] : barSliders)
        slider.setTooltip (FineSlider::tooltipFor (name, ValueText::exampleInput (parameters.unitOf (parameter))));
    // A wheel notch is one BPM, a tenth with Shift or Ctrl.
    bpmSlider.setWheelSteps (1.0, 0.1);
    // Appended to the tooltip the loop above has just set, so it must follow that loop.
    bpmSlider.setTooltip (bpmSlider.getTooltip() + "; wheel: 1 BPM, with Shift 0.1");

    addAndMakeVisible (mixerPanel);
    // From here the mixer's meters update on their own timer until the panel goes.
    mixerPanel.attachMeters (p.getEngine().getMeters());
    addAndMakeVisible (synthPanel);
    addAndMakeVisible (sequencerPanel);
    addAndMakeVisible (drumPanel);

    clearSynthButton.setTooltip ("Clear the bass pattern");
    // Clearing goes through the history, so one UNDO brings the whole pattern back.
    clearSynthButton.onClick = [this] { history.perform ("Clear bass pattern", [this] { sequencerPanel.clearPattern(); }); };
    addAndMakeVisible (clearSynthButton);

    clearDrumButton.setTooltip ("Clear the drum pattern");
    // clearDrumPattern itself records nothing; this wrapper makes the clear one named undo step.
    clearDrumButton.onClick = [this] { history.perform ("Clear drum pattern", [this] { clearDrumPattern(); }); };
    addAndMakeVisible (clearDrumButton);

    exportButton.setTooltip ("Export audio, stems or MIDI of the song or the looped pattern");
    exportButton.onClick = [this] { exportMenu.showMenu (exportButton); };
    addAndMakeVisible (exportButton);

    midiDragSource.setTooltip ("Drag onto a DAW's timeline or into a folder: the song, or the selected pattern looped "
                               "as often as in the last export, as a MIDI file (the same file as EXPORT > MIDI)");
    // Called when a drag starts; a failed write returns an empty File after showing a warning.
    midiDragSource.writeFile = [this] { return writeDragFile(); };
    addAndMakeVisible (midiDragSource);

    midiOutButton.setTooltip ("Send the sequencer's notes to the host as MIDI: the bass line on channel 1, the drums on "
                              "channel 10");
    midiOutButton.setClickingTogglesState (true);
    midiOutButton.setColour (juce::TextButton::buttonOnColourId, Palette::synthAccent.darker (0.3f));
    // Reads the atomic setting directly; the click handler stores the button's state after the
    // click has toggled it.
    midiOutButton.setToggleState (processor.outputSettings.midiOut.load(), juce::dontSendNotification);
    midiOutButton.onClick = [this] { processor.outputSettings.midiOut.store (midiOutButton.getToggleState()); };
    addChildComponent (midiOutButton);
    midiOutButton.setVisible (processor.producesMidi());

    // Only processors with an output per strip get the OUT switches; for the rest they stay
    // hidden.
    if (processor.hasStripOutputs())
    {
        for (int k = 0; k < MixerPanel::numStrips; ++k)
        {
            auto& button = mixerPanel.strips[(size_t) k].outButton;
            button.setToggleState (processor.outputSettings.playsOnOwnOutput (k), juce::dontSendNotification);
            // The button reference points into the mixer panel's strip array, a member of this
            // editor, so it stays valid as long as the callback can run.
            button.onClick = [this, k, &button] { processor.outputSettings.setPlaysOnOwnOutput (k, button.getToggleState()); };
        }
        mixerPanel.showOutputSwitches (true);
        // Sets colours and tooltips now; the timer repeats this, because the host may enable or
        // disable those outputs at any time.
        showOutputSwitchStates();
    }

    // Added hidden; only the canvas menu, the learn menu or Escape change its visibility.
    midiLearnPanel.onClose = [this] { setMidiLearnPanelVisible (false); };
    addChildComponent (midiLearnPanel);

    // Both panels get the same song player, so they can follow what is playing.
    sequencerPanel.setSongPlayer (&processor.getEngine().getSongPlayer());
    drumPanel.setSongPlayer (&processor.getEngine().getSongPlayer());

    patternControl.onOpen = [this] { setPatternsViewVisible (! patternBrowser.isVisible()); };
    // Flips between Song and Pattern mode; forced, so the panels and boxes are redrawn even when
    // the selected pattern number stays the same.
    patternControl.onToggleMode = [this]
    {
        songModel.setMode (songModel.getMode() == PlayMode::Song ? PlayMode::Pattern : PlayMode::Song);
        showSelectedPattern (true);
    };
    addAndMakeVisible (patternControl);

    // Shared setup for the two pattern-name labels; only their colours differ.
    for (auto* label : { &synthPatternLabel, &drumPatternLabel })
    {
        label->setFont (makeFont (12.0f, true));
        label->setJustificationType (juce::Justification::centredRight);
        label->setTooltip ("The pattern shown here; PATTERN in the transport bar picks another");
        addAndMakeVisible (*label);
    }
    synthPatternLabel.setColour (juce::Label::textColourId, Palette::synthAccent);
    drumPatternLabel.setColour (juce::Label::textColourId, Palette::drumAccent);

    // A drag or a run of clicks on one box of one pattern is one undo step.
    synthLengthBox.onChange = [this] (int length)
    {
        // The third argument is a merge key holding the pattern number: successive changes to the
        // length of pattern 5 share "synth length 5" and undo as one step, while a change to
        // pattern 6 starts a new one.
        const auto n = songModel.getSelectedPattern();
        history.perform ("Bass pattern length", [&] { songModel.setSynthLength (n, length); }, "synth length " + juce::String (n));
        // Redrawn after the change so the grid shows the new length at once.
        sequencerPanel.refresh();
    };
    transposeBox.onChange = [this] (int semitones)
    {
        const auto n = songModel.getSelectedPattern();
        history.perform ("Transpose", [&] { songModel.setTranspose (n, semitones); }, "transpose " + juce::String (n));
        // Same merge rule as the length box, with its own key per pattern.
        sequencerPanel.refresh(); // the note names show where the notes sound
    };
    drumLengthBox.onChange = [this] (int length)
    {
        const auto n = songModel.getSelectedPattern();
        history.perform ("Drum pattern length", [&] { songModel.setDrumLength (n, length); }, "drum length " + juce::String (n));
        // Only the drum panel shows drum lengths, so only it is refreshed.
        drumPanel.refresh();
    };
    for (auto* box : { &synthLengthBox, &transposeBox, &drumLengthBox })
        addAndMakeVisible (*box);

    patternBrowser.setHistory (&history);
    // Not forced: the panels redraw only if the selected number actually changed.
    patternBrowser.onSelectionChanged = [this] { showSelectedPattern(); };
    // Forced, because the contents behind the same pattern number may have changed.
    patternBrowser.onPatternsChanged = [this] { showSelectedPattern (true); };
    patternBrowser.onClose = [this] { setPatternsViewVisible (false); };
    addChildComponent (patternBrowser);
    // Generated or mutated patterns reach every panel through one refresh.
    generators.onPatternsChanged = [this] { refreshPanels(); };
    bassGeneratorBar.onGenerate = [this] { generators.generateBassLine(); };
    bassGeneratorBar.onMutate = [this]
    {
        // A false return means there was nothing to vary, so a note is shown instead of a silent
        // no-op.
        if (! generators.mutateBassLine())
            bassGeneratorBar.showMutateNote ("This bass pattern has no notes to vary: GENERATE makes a line first.");
    };
    // Built fresh each time it is asked for, so the menu shows the generators' current settings.
    bassGeneratorBar.settingsMenu = [this] { return GeneratorMenus::bassSettings (generators); };
    drumGeneratorBar.onGenerate = [this] { generators.generateBeat(); };
    drumGeneratorBar.onMutate = [this]
    {
        if (! generators.mutateBeat())
            drumGeneratorBar.showMutateNote ("This drum pattern has no hits to vary: GENERATE makes a beat first.");
    };
    drumGeneratorBar.settingsMenu = [this] { return GeneratorMenus::drumSettings (generators); };
    euclidButton.setTooltip ("Spread a drum row's hits evenly over this pattern, with a rotation");
    euclidButton.onClick = [this] { showEuclid(); };
    drumStepsButton.setTooltip ("Level, tune and decay of each step of the selected drum row");
    drumStepsButton.onClick = [this] { showDrumSteps(); };
    // A list of base pointers, so one loop adds the bars and buttons of different types.
    for (auto* c : std::initializer_list<juce::Component*> { &bassGeneratorBar, &drumGeneratorBar, &euclidButton,
                                                              &drumStepsButton })
        addAndMakeVisible (c);

    undoButton.onClick = [this] { undo(); };
    addAndMakeVisible (undoButton);
    redoButton.onClick = [this] { redo(); };
    addAndMakeVisible (redoButton);

    sequencerPanel.setHistory (&history);
    drumPanel.setHistory (&history);
    // The chosen row is remembered in the session and its voice is shown in the strip above the
    // grid.
    drumPanel.onRowSelected = [this] (int row)
    {
        session.setSelectedDrumRow (row);
        drumVoiceStrip.showVoice (drumPanel.voiceOfRowShown (row));
    };
    // Restores the row remembered in the session, after the row callback has been set.
    drumPanel.selectRow (session.getSelectedDrumRow());
    addAndMakeVisible (drumVoiceStrip);
    sequencerPanel.onNotePreview = [this] (int note, bool accent) { previewNote (note, accent); };
    // The history's change callback keeps the UNDO and REDO buttons current; the call below sets
    // them once now.
    history.onChange = [this] { updateHistoryButtons(); };
    // A snapshot restored by the session lands in restoreSnapshot, which redraws everything.
    session.onRestored = [this] { restoreSnapshot(); };
    updateHistoryButtons();

    // Inside a host, knob moves belong to the host's own undo.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        parameterHistory = std::make_unique<ParameterHistory> (processor, history);

    // With two buttons the first, Replace, reports 1; Cancel or any other way of closing answers
    // false.
    askToReplace = [this] (const juce::File& file, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                          .withTitle ("Ondrel")
                                          .withMessage (file.getFileName() + " already exists. Replace it?")
                                          .withButton ("Replace")
                                          .withButton ("Cancel")
                                          .withAssociatedComponent (this),
                                      [answer] (int button) { answer (button == 1); });
    };

    // Same shape as the replace question: only the first button, INIT, answers true.
    askToDiscard = [this] (const juce::String& name, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                          .withTitle ("Ondrel")
                                          .withMessage ("\"" + name + "\" has changes that are not saved. "
                                                        "Reset everything to INIT anyway? (UNDO brings them back.)")
                                          .withButton ("INIT")
                                          .withButton ("Cancel")
                                          .withAssociatedComponent (this),
                                      [answer] (int button) { answer (button == 1); });
    };

    // Slider text boxes are built from the look and feel at hand when their style is set, which for controls
    // configured before joining the editor is JUCE's default one; rebuild them in our colours.
    sendLookAndFeelChange();

    // The caption areas stay empty until layOutCanvas fills them in; paintCanvas draws each title
    // and hint there.
    sections[0] = { "MIXER", "send REV / DLY feed the AUX effects", Palette::synthAccent, {} };
    sections[1] = { "BASS SYNTH", "", Palette::synthAccent, {} };
    sections[2] = { "BASS SEQUENCER", "SLIDE glides into the next step  -  ACCENT = louder, brighter",
                    Palette::synthAccent, {} };
    sections[3] = { "DRUM MACHINE", "click: step on/off  -  right-click / shift-click: accent", Palette::drumAccent,
                    {} };

    // A state a host restored while no window was open ends the history here too.
    session.catchUpWithState();
    // Forced, since nothing has been shown yet.
    showSelectedPattern (true);

    // A host keeps the space bar for its own transport; only the standalone application takes it.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        // Only the standalone takes the keys, and clicks on its buttons and sliders leave the
        // focus with the editor.
        setWantsKeyboardFocus (true);
        keepClicksFromTakingFocus (*this);
    }

    // Everything the editor holds lives on the canvas, so it scales as one picture.
    // Tooltips stay unscaled and readable.
    for (auto* child : juce::Array<juce::Component*> (getChildren()))
        if (child != &tooltipWindow)
            canvas.addAndMakeVisible (child);
    // Adding to the canvas made every child visible, so the overlays that start hidden are hidden
    // again here.
    patternBrowser.setVisible (false); // it drops down only when asked
    midiLearnPanel.setVisible (false);
    midiOutButton.setVisible (processor.producesMidi());
    presets.browser.setVisible (false);
    canvas.onPaint = [this] (juce::Graphics& g) { paintCanvas (g); };
    canvas.onResized = [this] { layOutCanvas(); };
    canvas.onBackgroundPopup = [this] (const juce::MouseEvent&) { showCanvasMenu(); };
    canvas.setTooltip ("Right-click: window size, MIDI learn list\n\n" + shortcutList());

    // Created after the canvas has its children; the destructor resets it first.
    midiLearnMenu = std::make_unique<MidiLearnMenu> (canvas, processor, processor.getEngine().getMidiLearn());
    midiLearnMenu->onShowList = [this] { setMidiLearnPanelVisible (true); };
    midiLearnMenu->onChange = [this]
    {
        if (midiLearnPanel.isVisible())
            midiLearnPanel.update();
    };
    // The canvas always keeps its design size; resized() only changes the transform that scales
    // it.
    canvas.setBounds (0, 0, EditorScale::designWidth, EditorScale::designHeight);
    addAndMakeVisible (canvas);

    // Fifteen times a second, the pace of every poll in timerCallback.
    startTimerHz (15);

    // Hosts and the standalone window may resize the editor, always keeping its proportions.
    {
        // While set, resized() does not record a scale, so the resize limits and the aspect ratio
        // set here cannot overwrite the user's remembered size.
        const juce::ScopedValueSetter<bool> fromCode (scalingFromCode, true);
        const auto smallest = EditorScale::sizeAt (EditorScale::minimum);
        const auto largest = EditorScale::sizeAt (EditorScale::maximum);
        setResizable (true, false);
        setResizeLimits (smallest.getWidth(), smallest.getHeight(), largest.getWidth(), largest.getHeight());
        // Width over height of the design size, so every resize keeps the canvas undistorted.
        getConstrainer()->setFixedAspectRatio ((double) EditorScale::designWidth / EditorScale::designHeight);
    }

    const auto remembered = processor.editorSettings.scale;
    // A stored scale of zero or less means none was kept, so the editor starts at 100 %;
    // applyScale is told this is not the user's choice, so nothing is stored again.
    applyScale (remembered > 0.0 ? EditorScale::clamp (remembered) : 1.0, false);
}

OndrelEditor::~OndrelEditor()
{
    // Stopped first, so no tick runs while the members below are being torn down.
    stopTimer();
    // The session outlives the window.
    history.onChange = nullptr;
    session.onRestored = nullptr;
    generators.onPatternsChanged = nullptr;
    // Reset in the body, so it goes before any member is destroyed, the canvas and processor
    // references it holds included.
    midiLearnMenu.reset();
    saveButton.removeMouseListener (&saveRightClicks);
    setLookAndFeel (nullptr);
}

void OndrelEditor::paint (juce::Graphics& g)
{
    // Only a rounding sliver beside the canvas can show.
    g.fillAll (Palette::background);
}

// Drawn in design coordinates, before the transform scales them: the title fills the 44-pixel
// transport bar, and a one-pixel line at y 43 closes it off.
void OndrelEditor::paintCanvas (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    g.setColour (Palette::synthAccent);
    g.setFont (makeFont (26.0f, true));
    g.drawText ("Ondrel", 12, 0, 120, 44, juce::Justification::centredLeft, true);

    g.setColour (Palette::panel);
    g.fillRect (0, 43, canvas.getWidth(), 1);

    for (const auto& section : sections)
    {
        const auto& area = section.area;
        // The title takes at most 180 pixels, less in a narrower caption.
        const int titleWidth = std::min (180, area.getWidth());

        g.setColour (section.colour);
        g.setFont (makeFont (12.0f, true));
        g.drawText (section.title, area.getX(), area.getY(), titleWidth, area.getHeight(),
                    juce::Justification::centredLeft, true);

        g.setColour (Palette::text.withAlpha (0.45f));
        g.setFont (makeFont (smallestTextHeight));
        // The hint starts after the title and keeps 70 pixels free at the right: in a 1000-wide
        // caption it gets 1000 - 180 - 70 = 750 pixels; a narrow caption clamps it to zero.
        g.drawText (section.hint, area.getX() + titleWidth, area.getY(), std::max (0, area.getWidth() - titleWidth - 70),
                    area.getHeight(), juce::Justification::centredLeft, true);
    }
}

void OndrelEditor::resized()
{
    // The scale follows from the editor's size, which the constrainer keeps at the design's
    // proportions.
    const auto scale = EditorScale::ofSize (getWidth(), getHeight());
    canvas.setTransform (juce::AffineTransform::scale ((float) scale));

    // Only a resize the user made (for example by dragging the corner) is remembered; sizes set
    // from code are not.
    if (! scalingFromCode)
        processor.editorSettings.scale = scale;
}

// Runs on every change of parent, but acts only once, when the editor first has a window peer.
void OndrelEditor::parentHierarchyChanged()
{
    // The first time the editor is on screen: shrink the starting size if the screen is too small for it.
    if (fittedToScreen || getPeer() == nullptr)
        return;

    fittedToScreen = true;
    const auto fitted = scaleThatFits (getScale());
    // Only ever shrinks: a screen with room to spare keeps the remembered size.
    if (fitted < getScale())
        applyScale (fitted, false);
}

double OndrelEditor::getScale() const noexcept { return EditorScale::ofSize (getWidth(), getHeight()); }

void OndrelEditor::setScale (double scale) { applyScale (juce::jmin (EditorScale::clamp (scale), scaleThatFits (EditorScale::maximum)), true); }

void OndrelEditor::applyScale (double scale, bool chosenByUser)
{
    const juce::ScopedValueSetter<bool> fromCode (scalingFromCode, ! chosenByUser);
    const auto size = EditorScale::sizeAt (scale);
    setSize (size.getWidth(), size.getHeight());

    if (chosenByUser)
        processor.editorSettings.scale = EditorScale::clamp (scale);
}

// Returns the largest scale up to preferred at which the editor and its window frame fit the
// screen's usable area.
double OndrelEditor::scaleThatFits (double preferred) const
{
    // Off screen (a test, a host that has not shown it yet) there is nothing to fit.
    if (getPeer() == nullptr)
        return EditorScale::clamp (preferred);

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* top = getTopLevelComponent();
    // The display the window is on, judged by the top-level component's screen bounds, falling
    // back to the primary display.
    const auto* display = displays.getDisplayForRect (top->getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return EditorScale::clamp (preferred);

    // Inside a host the frame is the host's business: leave room for a title bar or a toolbar. In the standalone
    // application it is the window's own title bar and border, which grows a little once the window is resizable.
    juce::BorderSize<int> frame { 40, 0, 0, 0 };
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
    {
        // The standalone window's content border, four pixels more on each side, and the native
        // frame when the peer reports one.
        frame = window->getContentComponentBorder().addedTo (juce::BorderSize<int> (4));
        if (const auto* peer = window->getPeer())
            if (const auto native = peer->getFrameSizeIfPresent())
                frame = frame.addedTo (*native);
    }

    return EditorScale::fitting (display->userArea, frame, preferred);
}

void OndrelEditor::showCanvasMenu()
{
    juce::PopupMenu sizes;
    const auto current = getScale();
    const auto largestThatFits = scaleThatFits (EditorScale::maximum);
    // Each size can be picked only if it fits, with a 1e-9 tolerance so a scale exactly equal to
    // the fitting one is not lost to rounding; the current one is ticked within 0.005, and 1.25 is
    // labelled "125 %".
    for (const auto scale : EditorScale::menuScales)
        sizes.addItem (juce::String (juce::roundToInt (scale * 100.0)) + " %", scale <= largestThatFits + 1.0e-9,
                       std::abs (scale - current) < 0.005, [this, scale] { setScale (scale); });
    sizes.addSeparator();
    // The fitting scale is worked out again when the item is picked, not when the menu opens.
    sizes.addItem ("Largest that fits the screen", [this] { setScale (scaleThatFits (EditorScale::maximum)); });

    juce::PopupMenu menu;
    menu.addSubMenu ("Window size", sizes);
    menu.addItem ("MIDI learn list...", [this] { setMidiLearnPanelVisible (true); });
    // Offered only where the processor produces MIDI, like the MIDI OUT button.
    if (processor.producesMidi())
        menu.addItem ("Send the sequencer as MIDI", true, processor.outputSettings.midiOut.load(), [this]
                      {
                          processor.outputSettings.midiOut.store (! processor.outputSettings.midiOut.load());
                          // The button is updated at once, without firing its click handler, which
                          // would store the value a second time.
                          midiOutButton.setToggleState (processor.outputSettings.midiOut.load(), juce::dontSendNotification);
                      });
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (this));
}

// Lays out every child in design coordinates: a 44-pixel transport bar, then four sections, each a
// 20-pixel caption over its panel.
void OndrelEditor::layOutCanvas()
{
    auto area = canvas.getLocalBounds();
    // The bar loses 4 pixels at each side and 8 at top and bottom, leaving controls 28 pixels
    // high.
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

    // MASTER takes the right end first; MIDI OUT then comes from the right of what is left, the
    // preset buttons from its left, and the preset name gets whatever remains in between.
    auto right = bar.removeFromRight (250);
    masterLabel.setBounds (right.removeFromLeft (52));
    masterSlider.setBounds (right);

    bar.removeFromRight (12);
    // Depends on visibility: where the processor makes no MIDI, the gap is not kept either.
    if (midiOutButton.isVisible())
    {
        midiOutButton.setBounds (bar.removeFromRight (72).reduced (2, 0));
        bar.removeFromRight (6);
    }
    saveButton.setBounds (bar.removeFromLeft (56).reduced (2, 0));
    loadButton.setBounds (bar.removeFromLeft (56).reduced (2, 0));
    initButton.setBounds (bar.removeFromLeft (56).reduced (2, 0));
    bar.removeFromLeft (6);
    presetNameLabel.setBounds (bar);
    presets.layOut();

    // From the top: 44 + 20 + 220 + 20 + 112 + 20 + 158 + 20 + 231 = 845 pixels of the canvas are
    // used.
    sections[0].area = area.removeFromTop (20).reduced (8, 0);
    mixerPanel.setBounds (area.removeFromTop (220).reduced (6, 0));

    sections[1].area = area.removeFromTop (20).reduced (8, 0);
    synthPanel.setBounds (area.removeFromTop (112).reduced (6, 0).withTrimmedTop (2));

    sections[2].area = area.removeFromTop (20).reduced (8, 0);
    sequencerPanel.setBounds (area.removeFromTop (158).reduced (6, 0).withTrimmedTop (2));

    sections[3].area = area.removeFromTop (20).reduced (8, 0);
    drumPanel.setBounds (area.removeFromTop (231).reduced (6, 0).withTrimmedTop (2));

    // UNDO and REDO sit at the right end of the first caption, where its short hint never reaches.
    auto historyArea = sections[0].area;
    // Cut from a copy, so the mixer caption's painted area keeps its full width.
    redoButton.setBounds (historyArea.removeFromRight (60).reduced (0, 2));
    historyArea.removeFromRight (4);
    undoButton.setBounds (historyArea.removeFromRight (60).reduced (0, 2));

    // The CLEAR buttons sit at the right end of their captions; the hints stop short of them.
    clearSynthButton.setBounds (sections[2].area.removeFromRight (60).reduced (0, 2));
    clearDrumButton.setBounds (sections[3].area.removeFromRight (60).reduced (0, 2));

    // EXPORT at the right end of the bass synth's caption, which has no hint to run into it; the MIDI handle
    // beside it.
    auto bassCaption = sections[1].area;
    exportButton.setBounds (bassCaption.removeFromRight (70).reduced (0, 2));
    bassCaption.removeFromRight (6);
    midiDragSource.setBounds (bassCaption.removeFromRight (56).reduced (0, 2));

    // Beside the CLEARs, well right of the hints: the pattern's name, its length and (bass) its transpose.
    auto synthCaption = sections[2].area;
    synthCaption.removeFromRight (8);
    transposeBox.setBounds (synthCaption.removeFromRight (136).reduced (0, 2));
    synthCaption.removeFromRight (8);
    synthLengthBox.setBounds (synthCaption.removeFromRight (120).reduced (0, 2));
    synthPatternLabel.setBounds (synthCaption.removeFromRight (40));

    auto drumCaption = sections[3].area;
    drumCaption.removeFromRight (8);
    drumLengthBox.setBounds (drumCaption.removeFromRight (120).reduced (0, 2));
    drumPatternLabel.setBounds (drumCaption.removeFromRight (40));
    // 392 pixels less 12 of margin for the voice strip, left of the drum pattern's name.
    drumVoiceStrip.setBounds (drumCaption.removeFromRight (392).withTrimmedRight (12));

    // The generators left of the pattern names, clear of the hints.
    synthCaption.removeFromRight (12);
    bassGeneratorBar.setBounds (synthCaption.removeFromRight (GeneratorBar::preferredWidth).reduced (0, 2));
    drumCaption.removeFromRight (12);
    drumGeneratorBar.setBounds (drumCaption.removeFromRight (GeneratorBar::preferredWidth).reduced (0, 2));
    drumCaption.removeFromRight (4);
    euclidButton.setBounds (drumCaption.removeFromRight (56).reduced (0, 2));
    drumCaption.removeFromRight (4);
    drumStepsButton.setBounds (drumCaption.removeFromRight (52).reduced (0, 2));

    // Shares the host sync label's place; the timer makes it compact while host sync is on.
    patternControl.setBounds (hostSyncLabel.getBounds());
    // Docked over the mixer and the bass synth, which arranging does not need; nothing else moves.
    patternBrowser.setBounds (mixerPanel.getX(), mixerPanel.getY(), PatternBrowser::width, PatternBrowser::height);
    jassert (patternBrowser.getBounds() == mixerPanel.getBounds().getUnion (synthPanel.getBounds()));
    // Pinned to the canvas's right edge, 16 pixels in, just under the transport bar.
    midiLearnPanel.setBounds (canvas.getWidth() - MidiLearnPanel::width - 16, 44, MidiLearnPanel::width,
                              MidiLearnPanel::height);
}

// Re-reads each strip's switch and whether the host has that output enabled; the timer calls it on
// every tick.
void OndrelEditor::showOutputSwitchStates()
{
    for (int k = 0; k < MixerPanel::numStrips; ++k)
    {
        auto& button = mixerPanel.strips[(size_t) k].outButton;
        const auto on = processor.outputSettings.playsOnOwnOutput (k);
        const auto enabled = processor.isStripOutputEnabled (k);
        const juce::String name = stripNames[(size_t) k];
        button.setToggleState (on, juce::dontSendNotification);

        // Switched on while the host keeps the output off: the strip still plays in the mix, and the switch is only
        // half lit.
        const auto lit = (k == 0 ? Palette::synthAccent : Palette::drumAccent).darker (0.4f);
        button.setColour (juce::TextButton::buttonOnColourId, enabled ? lit : lit.withAlpha (0.35f));
        // Three tooltips: off, on and playing on its own output, or on but still in the mix until
        // the host enables that output.
        button.setTooltip (! on       ? "Play " + name + " on its own output (\"" + name + "\") instead of the mix"
                           : enabled ? name + " plays on its own output (\"" + name + "\"), out of the mix"
                                     : name + " goes to its own output (\"" + name + "\") once the host enables it; "
                                              "until then it plays in the mix");
    }
}

void OndrelEditor::setMidiLearnPanelVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
    {
        // Brought up to date before it shows, and to the front over the panels it covers.
        midiLearnPanel.update();
        midiLearnPanel.toFront (false);
    }
    midiLearnPanel.setVisible (shouldBeVisible);
}

// Writes the drag's MIDI file into dragFolder: a preset named "Acid" in Song mode gives "Acid -
// song.mid", with any characters illegal in file names removed.
juce::File OndrelEditor::writeDragFile()
{
    const auto folder = dragFolder;
    const auto song = songModel.getMode() == PlayMode::Song;
    const auto name = processor.editorSettings.presetName.isNotEmpty() ? processor.editorSettings.presetName
                                                                       : juce::String ("Ondrel");
    const auto what = song ? juce::String ("song") : juce::String (SongModel::patternName (songModel.getSelectedPattern()));

    ExportJob::Request request;
    request.kind = ExportJob::Kind::midi;
    // The loop count the export menu last used, so a drag repeats the pattern as often as the last
    // export did.
    request.loops = exportMenu.getLoops();
    request.target = folder.getChildFile (juce::File::createLegalFileName (name + " - " + what) + ".mid");

    juce::String error;
    // The directory step comes first and short-circuits; when the writer gives no error text, the
    // warning names the folder instead.
    if (! folder.createDirectory() || ! ExportJob::writeMidi (processor, request, error))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ondrel",
                                                "Could not write the MIDI file to drag: "
                                                    + (error.isNotEmpty() ? error : folder.getFullPathName()));
        return {};
    }
    return request.target;
}

bool OndrelEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Lower-cased, so a key code that comes as a capital with Shift still matches the chords
    // below.
    const auto code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    // Ctrl chords work wherever the editor has the keys; inside a host it rarely does.
    if (mods.isCommandDown() && ! mods.isAltDown())
    {
        switch (code)
        {
            case 'c': patternBrowser.copySelected(); return true;
            case 'v': patternBrowser.pasteIntoSelected(); return true;
            case 'z': mods.isShiftDown() ? redo() : undo(); return true;
            case 'y': redo(); return true;
            case 's': mods.isShiftDown() ? savePresetAs() : savePreset(); return true;
            case 'o': loadPreset(); return true;
            case '=':
            // Both '=' and '+' enlarge, so the key works with or without Shift; setScale clamps
            // each 0.1 step to the allowed range.
            case '+': setScale (getScale() + 0.1); return true;
            case '-': setScale (getScale() - 0.1); return true;
            case '0': setScale (1.0); return true;
            default: break;
        }
        return false;
    }

    // Escape undoes one thing at a time, in order: an active MIDI learn first, then the learn
    // list, then the pattern browser.
    if (key == juce::KeyPress::escapeKey && processor.getEngine().getMidiLearn().getLearningParameter() != nullptr)
    {
        processor.getEngine().getMidiLearn().stopLearning();
        return true;
    }

    if (key == juce::KeyPress::escapeKey && midiLearnPanel.isVisible())
    {
        setMidiLearnPanelVisible (false);
        return true;
    }

    if (key == juce::KeyPress::escapeKey && patternBrowser.isVisible())
    {
        setPatternsViewVisible (false);
        return true;
    }

    // With the preset list open, its keys work wherever they arrive.
    if (presets.keyPressed (key))
        return true;

    // The plain keys only in the standalone application: a host keeps them for itself.
    if (! getWantsKeyboardFocus() || mods.isAltDown())
        return false;

    // A plain space only: Shift, Ctrl and Alt chords travel on.
    if (key == juce::KeyPress::spaceKey)
    {
        if (clock().isPlaying())
            clock().requestStop();
        else
            play();
        return true;
    }

    const auto code0 = key.getKeyCode();
    if (code0 == juce::KeyPress::upKey || code0 == juce::KeyPress::downKey)
    {
        // One semitone per press, twelve with Shift.
        const int semitones = mods.isShiftDown() ? 12 : 1;
        sequencerPanel.nudgeSelectedNote (code0 == juce::KeyPress::upKey ? semitones : -semitones);
        return true;
    }
    // Shift with left or right is left alone and returns false.
    if ((code0 == juce::KeyPress::leftKey || code0 == juce::KeyPress::rightKey) && ! mods.isShiftDown())
    {
        sequencerPanel.moveSelection (code0 == juce::KeyPress::rightKey ? 1 : -1);
        return true;
    }
    if (code0 == juce::KeyPress::pageUpKey || code0 == juce::KeyPress::pageDownKey)
        return selectNeighbourPattern (code0 == juce::KeyPress::pageUpKey ? -1 : 1);

    return false;
}

bool OndrelEditor::selectNeighbourPattern (int direction)
{
    // Round the 64 slots, as a click in the grid would pick them.
    songModel.selectPattern ((songModel.getSelectedPattern() + direction % 64 + 64) % 64);
    showSelectedPattern();
    return true;
}

juce::String OndrelEditor::shortcutList()
{
    // The canvas tooltip shows this text; keyPressed and the input controls are what make these
    // keys work.
    return "Space: play / stop\n"
           "Ctrl+Z: undo    Ctrl+Shift+Z or Ctrl+Y: redo\n"
           "Ctrl+S: save preset    Ctrl+Shift+S: save as    Ctrl+O: load preset\n"
           "Ctrl+C / Ctrl+V: copy / paste the selected pattern\n"
           "Page Up / Page Down: previous / next pattern\n"
           "Up / Down with the preset list open: previous / next preset; Return or Esc: close it\n"
           "Up / Down: selected bass note a semitone (Shift: an octave)\n"
           "Left / Right: select the previous / next bass step\n"
           "Ctrl+plus / Ctrl+minus / Ctrl+0: window larger / smaller / 100 %\n"
           "Shift+drag on a knob or fader: fine; mouse wheel on a note: a semitone";
}

void OndrelEditor::timerCallback()
{
    auto& c = clock();
    // Without notification, so mirroring the clock never triggers play().
    playButton.setToggleState (c.isPlaying(), juce::dontSendNotification);

    // When a dialog, menu or pop-up closes, or the window comes back to the front, some window systems leave the
    // part it covered unpainted until the mouse moves: paint the whole window once then. A menu item that opens a
    // dialog swaps one overlay for another within a tick, so the topmost one is compared too (only as an address).
    auto& modal = *juce::ModalComponentManager::getInstance();
    const auto overlays = modal.getNumModalComponents();
    // Kept only as an address and compared, never used to reach the component.
    const void* topOverlay = overlays > 0 ? modal.getModalComponent (0) : nullptr;
    const bool inFront = getPeer() != nullptr && getPeer()->isFocused();
    // Repaints when an overlay closes, when the topmost one changes, or when the window has just
    // come to the front.
    if (overlays < shownOverlays || topOverlay != shownTopOverlay || (inFront && ! wasInFront))
        repaint();
    // Remembered for the next tick's comparison.
    shownOverlays = overlays;
    shownTopOverlay = topOverlay;
    wasInFront = inFront;

    // Taken when the window first shows, so the space bar works without a click first. When the system focuses the
    // window later (its own focus event often arrives after that first grab), JUCE hands the keys to the bare
    // window, which ignores them: take them back from there, and only from there.
    if (getWantsKeyboardFocus() && isShowing()
        && (! focusGrabbed || juce::Component::getCurrentlyFocusedComponent() == getTopLevelComponent()))
    {
        // focusGrabbed records the first grab; after it, the editor takes the focus back only from
        // the bare top-level window.
        grabKeyboardFocus();
        focusGrabbed = true;
    }

    // A restored state may have switched them, and the host may enable or disable the strips' outputs.
    midiOutButton.setToggleState (processor.outputSettings.midiOut.load(), juce::dontSendNotification);
    if (processor.hasStripOutputs())
        showOutputSwitchStates();

    const bool hostSynced = c.isHostSynced();
    // For example "HOST SYNC 120.0 BPM", one decimal; empty while the editor's own tempo rules,
    // and the BPM slider is disabled while the host sets the tempo.
    hostSyncLabel.setText (hostSynced ? "HOST SYNC " + juce::String (c.getTempo(), 1) + " BPM" : juce::String(),
                           juce::dontSendNotification);
    bpmSlider.setEnabled (! hostSynced);

    // A state restored by the host (or the standalone application's Options menu) shows up here; INIT and preset
    // loads refresh the panels themselves. Undo cannot go back past such a load, which it never saw.
    if (session.catchUpWithState())
    {
        presets.stateReplaced();
        refreshPanels();
    }
    presets.timerTick();

    // A program change, or the song moving on while the window follows it, selects another pattern.
    songModel.followPlayback();
    showSelectedPattern();
    patternControl.setCompact (hostSynced);
    if (patternBrowser.isVisible())
        patternBrowser.update (c.getTempo());
}

// Redraws every panel from the pattern bank, the drum step editor too when one has been opened,
// then forces the selected pattern's boxes and labels to be read again.
void OndrelEditor::refreshPanels()
{
    sequencerPanel.refresh();
    drumPanel.refresh();
    if (drumStepEditor != nullptr)
        drumStepEditor->refresh();
    showSelectedPattern (true);
}

// A load waiting for its bar line is settled first: it is finished (and becomes the step undone) or dropped.
void OndrelEditor::undo() { session.undo(); }

// The session takes care of the history; the panels follow through restoreSnapshot.
void OndrelEditor::redo() { session.redo(); }

// Reached through the session's onRestored callback after an undo or redo puts back a snapshot.
void OndrelEditor::restoreSnapshot()
{
    presets.stateReplaced();
    refreshPanels();
}

// The tooltips name the step that would be undone or redone, taken from the history.
void OndrelEditor::updateHistoryButtons()
{
    undoButton.setEnabled (history.canUndo());
    redoButton.setEnabled (history.canRedo());
    undoButton.setTooltip (history.canUndo() ? "Undo " + history.getUndoName() + " (Ctrl+Z)" : "Nothing to undo (Ctrl+Z)");
    redoButton.setTooltip (history.canRedo() ? "Redo " + history.getRedoName() + " (Ctrl+Shift+Z or Ctrl+Y)"
                                             : "Nothing to redo (Ctrl+Shift+Z or Ctrl+Y)");
}

void OndrelEditor::previewNote (int note, bool accent)
{
    // While the sequencers run the edit is heard when its step comes round.
    if (! clock().isPlaying())
        processor.getEngine().triggerSynthPreview (note, accent);
}

void OndrelEditor::play()
{
    // An unset audioOutputProblem counts as no problem, so the start goes straight to the clock.
    const auto problem = audioOutputProblem ? audioOutputProblem() : juce::String();
    if (problem.isEmpty())
    {
        clock().requestStart();
        return;
    }

    // Without an output no block ever runs: a start request would wait unseen and play whenever a device opens.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle ("Ondrel")
                                      .withMessage (problem)
                                      .withButton ("Audio Settings...")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  [safeThis = juce::Component::SafePointer<OndrelEditor> (this)] (int button)
                                  {
                                      // Button 1 is "Audio Settings..."; the SafePointer skips the
                                      // call if the editor has gone while the box was open.
                                      if (button == 1 && safeThis != nullptr && safeThis->openAudioSettings)
                                          safeThis->openAudioSettings();
                                  });
}

void OndrelEditor::setPresetName (const juce::String& name)
{
    // Goes through the preset controls, which keep the shown name.
    presets.nameChanged (name, {});
}

SequencerClock& OndrelEditor::clock() { return processor.getEngine().getClock(); }

void OndrelEditor::initialise()
{
    // No question when nothing is modified or no asker is set: INIT runs straight away.
    if (! presets.isModified() || ! askToDiscard)
    {
        initialiseNow();
        return;
    }

    askToDiscard (processor.editorSettings.presetName, [safeThis = juce::Component::SafePointer<OndrelEditor> (this)] (bool discard)
    {
        if (discard && safeThis != nullptr)
            safeThis->initialiseNow();
    });
}

void OndrelEditor::initialiseNow()
{
    // A load still waiting for its bar line is settled first, so the snapshot taken for undo holds
    // a finished state.
    processor.pendingLoad.settle();
    // The snapshot function records the whole state under the name "INIT", and the action resets
    // the processor and names the preset "Init", so one UNDO brings back what was there before.
    history.performWith ([this] { return EditSnapshot::wholeState (processor); }, "INIT", [this]
    {
        processor.resetToInit();
        setPresetName ("Init");
    });
    // Marked as loaded here, so the timer's catch-up does not take it for a host restore.
    session.stateLoadedHere();
    refreshPanels();
}

void OndrelEditor::showSelectedPattern (bool force)
{
    const auto selected = songModel.getSelectedPattern();
    // Unforced calls with an unchanged number skip the panel and box updates; the pattern control
    // below is updated either way.
    if (force || selected != shownPattern)
    {
        shownPattern = selected;
        sequencerPanel.showPattern (selected);
        drumPanel.showPattern (selected);

        const auto& bank = processor.getEngine().getPatternBank();
        const auto name = juce::String (SongModel::patternName (selected));
        synthPatternLabel.setText (name, juce::dontSendNotification);
        drumPatternLabel.setText (name, juce::dontSendNotification);
        // The boxes are set from the bank's entry for the selected slot.
        synthLengthBox.setValue (bank.synthPatterns[(size_t) selected].length);
        transposeBox.setValue (bank.synthPatterns[(size_t) selected].transpose);
        drumLengthBox.setValue (bank.drumPatterns[(size_t) selected].length);

        if (patternBrowser.isVisible())
            patternBrowser.update (clock().getTempo());
    }

    const auto& player = processor.getEngine().getSongPlayer();
    // A mode switch waits while a pattern is playing in the old mode; when both are pending, only
    // the mode switch is shown.
    const bool modePending = player.getPlayingPattern() >= 0 && player.getMode() != player.getPlayingMode();
    const bool patternPending = songModel.isSwitchPending() && ! modePending;
    // The pattern's own name is kept as a UTF-8 std::string, hence the conversion.
    patternControl.show (SongModel::patternName (selected), juce::String::fromUTF8 (songModel.getPatternName (selected).c_str()),
                         patternPending, songModel.getMode() == PlayMode::Song,
                         modePending, patternBrowser.isVisible());
}

void OndrelEditor::setPatternsViewVisible (bool shouldBeVisible)
{
    if (shouldBeVisible)
    {
        // Opening the browser closes the preset list and brings the browser up to date and to the
        // front.
        presets.setListVisible (false);
        patternBrowser.update (clock().getTempo());
        patternBrowser.toFront (false);
    }
    patternBrowser.setVisible (shouldBeVisible);
    // Unforced, for the pattern control's open state, which this call always updates.
    showSelectedPattern();
}

void OndrelEditor::showEuclid()
{
    // On the row selected in the grid; a row chosen in the pop-up becomes the grid's selected row.
    auto panel = std::make_unique<EuclidPanel> (generators, drumPanel.getSelectedRow());
    panel->onRowChosen = [this] (int row) { drumPanel.selectRow (row); };
    // In the standalone its clicks too must leave the keys with the editor.
    if (getWantsKeyboardFocus())
        keepClicksFromTakingFocus (*panel);

    // On the canvas, so it scales with the window.
    juce::CallOutBox::launchAsynchronously (std::move (panel), euclidButton.getBounds(), &canvas);
}

void OndrelEditor::showDrumSteps()
{
    const auto row = drumPanel.getSelectedRow();
    // Opens on the pattern and row the drum panel shows, with the history, so its edits can be
    // undone.
    auto panel = std::make_unique<DrumStepEditor> (processor.getEngine().getPatternBank(), drumPanel.getPatternNumber(), row,
                                                   DrumPanel::rowName (drumPanel.voiceOfRowShown (row)), &history);
    panel->onChange = [this] { drumPanel.refresh(); };
    // Kept before the panel is moved into the call-out box, so refreshPanels can reach it later.
    drumStepEditor = panel.get();
    if (getWantsKeyboardFocus())
        keepClicksFromTakingFocus (*panel);

    juce::CallOutBox::launchAsynchronously (std::move (panel), drumStepsButton.getBounds(), &canvas);
}

void OndrelEditor::clearDrumPattern()
{
    // Every step of every row of the shown drum pattern is set back to a default DrumStep.
    for (auto& row : processor.getEngine().getPatternBank().drumPatterns[(size_t) drumPanel.getPatternNumber()].steps)
        for (auto& step : row)
            step = DrumStep {};

    drumPanel.refresh();
}

void OndrelEditor::savePreset()
{
    const auto file = presets.fileToSaveOver();
    // An empty File means there is nothing to save over, so Save As takes over.
    if (file == juce::File())
    {
        savePresetAs();
        return;
    }

    // The parent folder is made first; if the save still fails, its message is shown as a warning.
    file.getParentDirectory().createDirectory();
    if (const auto message = savePresetTo (file); message.isNotEmpty())
        showWarning (message);
}

void OndrelEditor::showSaveMenu()
{
    juce::PopupMenu menu;
    const auto target = presets.fileToSaveOver();
    // Reads "Save..." when there is nothing to save over, otherwise "Save over" with the preset's
    // name.
    menu.addItem ("Save" + (target == juce::File() ? juce::String ("...") : " over \"" + target.getFileNameWithoutExtension() + "\""),
                  [this] { savePreset(); });
    menu.addItem ("Save As...", [this] { savePresetAs(); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&saveButton));
}

void OndrelEditor::savePresetAs()
{
    const auto folder = PresetFile::defaultFolder();
    // Made first, so the chooser can open in it.
    folder.createDirectory();

    // Kept in a member, so the chooser stays alive while it is open asynchronously.
    chooser = std::make_unique<juce::FileChooser> ("Save Ondrel preset", presets.fileToOffer(),
                                                   PresetFile::filePattern, true, false, nullptr);

    // The overwrite question comes from saveChosenFile, which knows the name the file really gets.
    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (chooserFlags, [safeThis = juce::Component::SafePointer<OndrelEditor> (this)] (const juce::FileChooser& fc)
    {
        // An empty result means the chooser was cancelled.
        if (safeThis != nullptr && fc.getResult() != juce::File())
            safeThis->saveChosenFile (fc.getResult());
    });
}

// Asks about the file that will be written, which gets the preset extension, not about the name as
// typed.
void OndrelEditor::saveChosenFile (const juce::File& chosen)
{
    // Captures a SafePointer and a copy of the file, so it can run later from the dialog's
    // callback.
    const auto save = [safeThis = juce::Component::SafePointer<OndrelEditor> (this), chosen]
    {
        if (safeThis == nullptr)
            return;
        if (const auto message = safeThis->savePresetTo (chosen); message.isNotEmpty())
            showWarning (message);
    };

    const auto target = PresetFile::withPresetExtension (chosen);
    // No question when the file is new or no asker is set.
    if (! target.exists() || ! askToReplace)
    {
        save();
        return;
    }

    askToReplace (target, [save] (bool replace)
    {
        if (replace)
            save();
    });
}

void OndrelEditor::loadPreset()
{
    // A new chooser replaces any earlier one held in the member.
    chooser = std::make_unique<juce::FileChooser> ("Load Ondrel preset", PresetFile::defaultFolder(),
                                                   PresetFile::filePattern, true, false, nullptr);

    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (chooserFlags, [safeThis = juce::Component::SafePointer<OndrelEditor> (this)] (const juce::FileChooser& fc)
    {
        // Skipped if the editor has gone or the chooser was cancelled.
        if (safeThis == nullptr || fc.getResult() == juce::File())
            return;

        if (const auto message = safeThis->loadPresetFrom (fc.getResult()); message.isNotEmpty())
            showWarning (message);
    });
}

// Same load and warning path as LOAD, for a file handed in from outside the chooser.
void OndrelEditor::openPresetFile (const juce::File& file)
{
    if (const auto message = loadPresetFrom (file); message.isNotEmpty())
        showWarning (message);
}

// Returns an empty string on success, otherwise the message to show; only a save that succeeded
// reaches the preset controls.
juce::String OndrelEditor::savePresetTo (const juce::File& chosen)
{
    const auto file = PresetFile::withPresetExtension (chosen);

    if (! PresetFile::save (processor.createStateTree(), file))
        return PresetFile::saveFailedMessage (file);

    presets.saved (file);
    return {};
}

juce::String OndrelEditor::loadPresetFrom (const juce::File& chosen)
{
    // The name on the file, not the one inside it: the user may have renamed or copied it. Like a pick in the
    // browser, it waits for the bar line while playing and is one undo step.
    const bool own = chosen.isAChildOf (presets.library.getUserFolder());
    // A file that cannot be read as a preset gives the not-a-preset message.
    if (! presets.load (PresetFile::read (chosen), PresetFile::presetNameOf (chosen), own ? PresetLibrary::userStyle : ""))
        return PresetFile::notAPresetMessage (chosen);

    return {};
}
