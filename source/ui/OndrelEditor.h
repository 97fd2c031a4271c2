#pragma once

#include "sequencer/SongModel.h"
#include "ui/DesignCanvas.h"
#include "ui/DrumPanel.h"
#include "ui/DrumStepEditor.h"
#include "ui/DrumVoiceStrip.h"
#include "session/EditHistory.h"
#include "session/Session.h"
#include "ui/ExportMenu.h"
#include "ui/FineSlider.h"
#include "ui/GeneratorBar.h"
#include "ui/LookAndFeel_Ondrel.h"
#include "ui/MidiDragSource.h"
#include "ui/MidiLearnMenu.h"
#include "ui/MidiLearnPanel.h"
#include "ui/MixerPanel.h"
#include "ui/Palette.h"
#include "ui/ParameterHistory.h"
#include "ui/PatternBrowser.h"
#include "ui/PatternControl.h"
#include "session/PatternGenerators.h"
#include "ui/PatternValueBox.h"
#include "ui/PresetNavigator.h"
#include "ui/SequencerPanel.h"
#include "ui/SynthPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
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

    // The session's undo history of everything edited. Whatever else edits patterns or the song from here on
    // (pattern selection, copy and paste, generators) goes through it: history.perform ("Name", [&] { ...edit... })
    // for a one-off edit, or beginGesture / endGesture around a drag. Call refreshPanels() after an edit made
    // behind the panels' backs.
    EditHistory& getHistory() noexcept { return history; }
    void undo();
    void redo();

    // Set by the standalone application, which owns the audio device: why nothing can be heard (empty while an
    // output runs), and how to open its audio settings. PLAY and the space bar then say so instead of doing nothing.
    std::function<juce::String()> audioOutputProblem;
    std::function<void()> openAudioSettings;

    // PLAY (and the space bar while stopped): starts the sequencers, or says why they could not be heard.
    void play();

    // Shows what the bank holds now in every panel that shows patterns.
    void refreshPanels();

    // Loads a preset named outside the window (the standalone application's command line, which is how the desktop
    // opens a double-clicked preset) as LOAD does, with LOAD's message when the file is not a preset.
    void openPresetFile (const juce::File& file);

    // The keyboard shortcuts, one per line, as the README and the window's background tooltip list them.
    static juce::String shortcutList();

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

    // Saves over the preset that plays when it is the user's own (or a first user copy of a factory preset), else
    // asks for a file as Save As does.
    void savePreset();
    void savePresetAs();
    void showSaveMenu();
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

    // Asks first when the file is there already (the name the user typed may have become another file's once the
    // extension was put on), then saves; the dialog's own overwrite check would only ever see the typed name.
    void saveChosenFile (const juce::File& chosen);
    void setPresetName (const juce::String& name);
    // Shows what undo or redo put back.
    void restoreSnapshot();
    void updateHistoryButtons();
    void previewNote (int note, bool accent);

    // Previous / next pattern from the keyboard. Pattern selection arrives with song mode: until then nothing is
    // selected and the key travels on (returns false).
    bool selectNeighbourPattern (int direction);

    // INIT, asking first when the preset has unsaved changes.
    void initialise();
    void initialiseNow();
    void clearDrumPattern();
    SequencerClock& clock();

    // The panels, the caption controls and the PATTERN control follow the selected pattern; `force` re-reads it
    // even when the selection stayed (its content or settings changed).
    void showSelectedPattern (bool force = false);
    void setPatternsViewVisible (bool shouldBeVisible);

    OndrelProcessor& processor;
    LookAndFeel_Ondrel lookAndFeel;
    juce::TooltipWindow tooltipWindow;
    DesignCanvas canvas;
    Session& session;
    EditHistory& history; // the session's
    std::unique_ptr<ParameterHistory> parameterHistory; // the standalone application only: hosts keep their own

    juce::TextButton playButton { "PLAY" };
    juce::TextButton stopButton { "STOP" };
    FineSlider bpmSlider;
    juce::Label bpmLabel;
    FineSlider swingSlider;
    juce::Label swingLabel;
    juce::Label hostSyncLabel;
    juce::TextButton saveButton { "SAVE" };

    // A right-click on SAVE opens its menu instead of saving.
    struct RightClicks : juce::MouseListener
    {
        std::function<void()> onRightClick;
        bool pressed = false; // the click that follows belongs to the menu
        void mouseDown (const juce::MouseEvent& e) override
        {
            pressed = e.mods.isPopupMenu();
            if (pressed && onRightClick)
                onRightClick();
        }
    };
    RightClicks saveRightClicks;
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
    juce::TextButton undoButton { "UNDO" };
    juce::TextButton redoButton { "REDO" };
    juce::TextButton exportButton { "EXPORT" };
    ExportMenu exportMenu { processor };

    // Beside EXPORT: the song, or the pattern looped as the export would, dragged out as a MIDI file.
    MidiDragSource midiDragSource;
    juce::File writeDragFile();

    // The user's own folder, not a shared temporary one another account could place a link in. The dragged file
    // stays there for the receiver to copy, and is written afresh by the next drag.
    juce::File dragFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                .getChildFile ("Ondrel")
                                .getChildFile ("Dragged MIDI");

    // In plug-ins, left of MASTER: whether the sequencer's notes go to the host as MIDI.
    juce::TextButton midiOutButton { "MIDI OUT" };

    // In plug-ins, the strips' OUT switches as the settings and the host's enabled outputs have them.
    void showOutputSwitchStates();

    // MIDI learn: the right-click menu of every control, the frame of a learning one, and the list of mappings.
    MidiLearnPanel midiLearnPanel { processor.getEngine().getMidiLearn() };
    std::unique_ptr<MidiLearnMenu> midiLearnMenu;
    void setMidiLearnPanelVisible (bool shouldBeVisible);

    // How a save over an existing file is confirmed: calls back with true to replace it. A box by default.
    std::function<void (const juce::File&, std::function<void (bool replace)>)> askToReplace;
    // How INIT over unsaved changes to the named preset is confirmed: calls back with true to go on. A box by default.
    std::function<void (const juce::String& presetName, std::function<void (bool discard)>)> askToDiscard;

    std::array<Section, 4> sections;
    bool focusGrabbed = false;
    int shownOverlays = 0;   // dialogs, menus and pop-ups open at the last tick
    const void* shownTopOverlay = nullptr; // the topmost of them, compared only, never followed
    bool wasInFront = false;

    // Patterns and the song: the PATTERN control in the transport bar (in the room of the host-sync readout, which
    // keeps its place), the pattern's name, length and transpose in the captions, and the patterns view.
    SongModel& songModel; // the session's
    PatternControl patternControl;
    juce::Label synthPatternLabel, drumPatternLabel;
    PatternValueBox synthLengthBox { "LENGTH", 1, 16, "Steps of this bass pattern before it repeats" };
    PatternValueBox transposeBox { "TRANSPOSE", -24, 24, "Semitones added to every note of this bass pattern", true };
    PatternValueBox drumLengthBox { "LENGTH", 1, 16, "Steps of this drum pattern before it repeats" };
    PatternBrowser patternBrowser { songModel };

    // The selected drum row's voice controls, in the drum caption between its hint and the pattern's name.
    DrumVoiceStrip drumVoiceStrip;
    int shownPattern = -1;

    // The generators, left of the pattern's name in the bass and drum captions, and EUCLID in the drum caption.
    PatternGenerators& generators; // the session's
    GeneratorBar bassGeneratorBar { "bass line", "Bass line generator: scale, key, range, notes, accents and slides",
                                    Palette::synthAccent };
    GeneratorBar drumGeneratorBar { "beat", "Beat generator: style and extra hits", Palette::drumAccent };
    juce::TextButton euclidButton { "EUCLID" };
    juce::TextButton drumStepsButton { "STEPS" };
    juce::Component::SafePointer<DrumStepEditor> drumStepEditor; // while its pop-up is open
    void showDrumSteps();
    void showEuclid();

    // The preset's name with its arrows and list; loads go through it.
    PresetNavigator presets { processor, history, presetNameLabel };

    bool fittedToScreen = false;   // the starting size was checked against the screen, once
    bool scalingFromCode = false;  // a size the editor set itself, not one the user or the host chose

    friend class OndrelEditorTest;
    friend class EditorPresetTest;
    friend class EditorHistoryTest;
    friend class PatternEditingTest;
    friend class GeneratorControlsTest;
    friend class HostFeaturesEditorTest;
    friend class PresetBrowserTest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndrelEditor)
};
