/*
 * Tests the editor's undo history by working its real controls: drum grid strokes and wheel,
 * sequencer buttons and note wheel, CLEAR, INIT, preset load and save, state from the host, and
 * parameter gestures. The fixture is the editor's friend and wraps its private members in small
 * accessors; it finds children by type and index, so those accessors rely on the order in which
 * the panels add them. Each test gets a prepared processor and an editor on it, and the destructor
 * reports the editor's deletion to the processor before freeing it. The standalone subclass sets
 * the wrapper type before the processor is built, and the two knob tests show that parameter moves
 * join the history only in that case.
 */
#include "support/ComponentTesting.h"
#include "support/ProcessorFixture.h"
#include "support/ScratchFolder.h"
#include "ui/DrumStepEditor.h"
#include "ui/OndrelEditor.h"
#include "engine/PresetFile.h"

#include <gtest/gtest.h>

#include <memory>

// Friend of the editor: edits through its controls and walks the undo history.
class EditorHistoryTest : public ::testing::Test
{
protected:
    // wrapperSet is the first member, so the comma expression calls setTypeOfNextNewPlugin before
    // fixture builds the processor; the body then resets the type so processors made later, such
    // as the other processors in the tests, get the undefined wrapper again.
    explicit EditorHistoryTest (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
        : wrapperSet ((juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper), true))
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    // Tells the processor its editor is going before freeing it, in that order, as the editor's
    // owner would.
    ~EditorHistoryTest() override
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    PatternBank& bank() { return processor.getEngine().getPatternBank(); }
    EditHistory& history() { return editor->getHistory(); }
    // Among the StepButton children there are exactly 16 per row, so the index is row * 16 + step,
    // unlike the panel's own child index.
    DrumPanel::StepButton& drumCell (int row, int step)
    {
        return *childrenOfType<DrumPanel::StepButton> (editor->drumPanel)[(size_t) (row * 16 + step)];
    }
    // The sequencer's buttons of a step, in the order it adds them: "+", "-", then gate, accent, slide.
    juce::TextButton& sequencerButton (int step, int which)
    {
        // Five buttons per step, so step 6's gate is button 6 * 5 + 2 = 32.
        return *childrenOfType<juce::TextButton> (editor->sequencerPanel)[(size_t) (step * 5 + which)];
    }
    // Note sliders are the only FineSliders in the sequencer panel, one per step.
    FineSlider& noteSlider (int step) { return *childrenOfType<FineSlider> (editor->sequencerPanel)[(size_t) step]; }

    // Press on one button, drag over the centres of others, release: events as the pressed button receives them.
    void stroke (juce::Component& pressed, std::initializer_list<juce::Component*> crossed,
                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        // Positions are the centres of the crossed components converted into the pressed
        // component's coordinates, and every event names the pressed component, the way a real
        // drag is delivered to the component that got the press.
        const auto at = [&] (juce::Component& over)
        {
            const auto position = pressed.getLocalPoint (&over, over.getLocalBounds().getCentre()).toFloat();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &pressed,
                                     &pressed, now, pressed.getLocalBounds().getCentre().toFloat(), now, 1, false);
        };
        pressed.mouseDown (at (pressed));
        for (auto* c : crossed)
            pressed.mouseDrag (at (*c));
        // The release lands over the last component crossed, or back on the pressed one when
        // nothing was crossed.
        pressed.mouseUp (at (crossed.size() > 0 ? **(crossed.end() - 1) : pressed));
    }

    // Returns whether the editor consumed the key, which the tests assert for undo and redo
    // shortcuts.
    bool keyPress (int code, int mods) { return editor->keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), 0)); }

    // The editor's private parts, reached through the fixture (its friend).
    static juce::String presetLabelOf (OndrelEditor& e) { return e.presetNameLabel.getText(); }
    juce::String presetLabel() { return presetLabelOf (*editor); }
    void setPresetName (const juce::String& name) { editor->setPresetName (name); }
    juce::String loadPresetFrom (const juce::File& file) { return editor->loadPresetFrom (file); }
    juce::String savePresetTo (const juce::File& file) { return editor->savePresetTo (file); }
    void saveChosenFile (const juce::File& file) { editor->saveChosenFile (file); }
    auto& askToReplace() { return editor->askToReplace; }
    // Takes a pointer to a button member, so tests name which button to click with the constants
    // below.
    juce::TextButton& button (juce::TextButton OndrelEditor::*member) { return (*editor).*member; }
    SequencerPanel& sequencerPanel() { return editor->sequencerPanel; }
    DrumPanel& drumPanel() { return editor->drumPanel; }
    DrumVoiceStrip& voiceStrip() { return editor->drumVoiceStrip; }
    void showsStepEditor (DrumStepEditor& open) { editor->drumStepEditor = &open; }
    static constexpr auto clearDrum = &OndrelEditor::clearDrumButton;
    static constexpr auto clearSynth = &OndrelEditor::clearSynthButton;
    static constexpr auto init = &OndrelEditor::initButton;
    static constexpr auto undoButton = &OndrelEditor::undoButton;

    // Holds only the result of the comma expression; its place as the first member is what
    // matters.
    bool wrapperSet;
    PreparedProcessor fixture;
    OndrelProcessor& processor = *fixture.processor;
    // Declared after fixture and processor, so the editor is built on a processor that is already
    // prepared.
    std::unique_ptr<OndrelEditor> editor = std::make_unique<OndrelEditor> (processor);
};

namespace
{
// The same fixture with the standalone wrapper type, chosen before the processor exists.
struct StandaloneHistoryTest : EditorHistoryTest
{
    StandaloneHistoryTest() : EditorHistoryTest (juce::AudioProcessor::wrapperType_Standalone) {}
};

const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
} // namespace

// A left stroke sets every crossed cell to the first cell's new state at the plain level, in any
// row, and the whole stroke is one undo step.
TEST_F (EditorHistoryTest, ADragOverDrumCellsPaintsThemAllAsOneStep)
{
    // Row 5 (LO TOM) is empty in the demo. The first cell switches on; the crossed ones follow it.
    auto& steps = bank().drumPatterns[0].steps[5];
    // Step 3 is off but holds an accent level, so the stroke must overwrite it to 0.75 and undo
    // must bring the 1.0 back.
    bank().drumPatterns[0].steps[5][3].level = 1.0f;
    // Crosses a cell of row 6 and comes back over (5, 2); crossing a cell a second time leaves it
    // on.
    stroke (drumCell (5, 1), { &drumCell (5, 2), &drumCell (5, 3), &drumCell (6, 3), &drumCell (5, 2) });

    for (const int s : { 1, 2, 3 })
    {
        EXPECT_TRUE (steps[(size_t) s].active.load()) << s;
        EXPECT_FLOAT_EQ (0.75f, steps[(size_t) s].level.load()) << "the first cell's plain level, step " << s;
        EXPECT_TRUE (drumCell (5, s).getToggleState());
    }
    EXPECT_TRUE (bank().drumPatterns[0].steps[6][3].active.load()) << "any cell crossed, in any row";
    EXPECT_EQ (1, history().getNumSteps());

    // Ctrl+Z undoes, ctrl+shift+Z redoes, and ctrl+Y is a second redo shortcut.
    EXPECT_TRUE (keyPress ('z', ctrl));
    for (const int s : { 1, 2, 3 })
        EXPECT_FALSE (steps[(size_t) s].active.load()) << s;
    EXPECT_FLOAT_EQ (1.0f, steps[3].level.load()) << "what the cell kept comes back too";
    EXPECT_FALSE (drumCell (5, 2).getToggleState()) << "the grid shows the undo";

    EXPECT_TRUE (keyPress ('z', ctrl | shift));
    EXPECT_TRUE (steps[2].active.load());
    EXPECT_TRUE (keyPress ('z', ctrl));
    EXPECT_TRUE (keyPress ('y', ctrl));
    EXPECT_TRUE (steps[2].active.load());
}

TEST_F (EditorHistoryTest, ARightDragAccentsAndASwitchingOffDragKeepsLevels)
{
    auto& kick = bank().drumPatterns[0].steps[0]; // the demo's kick: accented on 0, 4, 8, 12
    // Cells 1 and 2 are off in the demo, so a right-button stroke lights them at the accent level.
    stroke (drumCell (0, 1), { &drumCell (0, 2) }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (kick[1].active.load() && kick[2].active.load());
    EXPECT_FLOAT_EQ (1.0f, kick[2].level.load());

    // The stroke starts on lit cell 4, which turns off, so every crossed cell is switched off too.
    stroke (drumCell (0, 4), { &drumCell (0, 5), &drumCell (0, 6) });
    EXPECT_FALSE (kick[4].active.load() || kick[5].active.load() || kick[6].active.load());
    EXPECT_FLOAT_EQ (1.0f, kick[4].level.load()) << "switching off keeps the accent for later";
    EXPECT_EQ (2, history().getNumSteps());
}

// Two CLEARs undo in reverse order; INIT and a preset load each undo as one step that also brings
// back tempo and the shown name.
TEST_F (EditorHistoryTest, ClearInitAndPresetLoadAreUndoable)
{
    // Saves the demo's first kick so the second undo can be checked against it.
    const auto demoKick = bank().drumPatterns[0].steps[0][0].active.load();
    leftClick (button (clearDrum));
    leftClick (button (clearSynth));
    ASSERT_FALSE (bank().drumPatterns[0].steps[0][0].active.load());
    editor->undo();
    EXPECT_TRUE (bank().synthPatterns[0].steps[0].gate.load()) << "the last CLEAR goes first";
    EXPECT_FALSE (bank().drumPatterns[0].steps[0][0].active.load());
    editor->undo();
    EXPECT_EQ (demoKick, bank().drumPatterns[0].steps[0][0].active.load());

    // INIT takes back the sound as well as the patterns, and the name the window showed.
    fixture.setParameter (fixture.processor->parameterRefs.bpm, 150.0f);
    setPresetName ("Mine");
    bank().synthPatterns[3].steps[2].note = 50; // a note without a gate: no preset would keep it, undo does
    leftClick (button (init));
    ASSERT_EQ (juce::String ("Init"), presetLabel());
    ASSERT_NEAR (120.0, rawValue (processor, processor.parameterRefs.bpm), 1e-3);
    editor->undo();
    EXPECT_NEAR (150.0, rawValue (processor, processor.parameterRefs.bpm), 1e-3);
    EXPECT_EQ (50, bank().synthPatterns[3].steps[2].note.load());
    EXPECT_EQ (juce::String ("Mine"), presetLabel());
    EXPECT_EQ (juce::String ("Mine"), processor.editorSettings.presetName);

    // Another processor with one extra lit cell is saved as a preset file for the editor to load.
    ScratchFolder folder;
    OndrelProcessor other;
    other.getEngine().getPatternBank().drumPatterns[0].steps[10][10].active = true;
    const auto file = folder.file ("Other.ondrel");
    ASSERT_TRUE (PresetFile::save (other.createStateTree(), file));
    // An empty string means the load worked; any other string is the error, as with the missing
    // file below.
    ASSERT_EQ (juce::String(), loadPresetFrom (file));
    ASSERT_TRUE (bank().drumPatterns[0].steps[10][10].active.load());
    // The undo step is named "Load " plus the file name without its extension.
    EXPECT_EQ (juce::String ("Load Other"), history().getUndoName());
    editor->undo();
    EXPECT_FALSE (bank().drumPatterns[0].steps[10][10].active.load());
    EXPECT_NEAR (150.0, rawValue (processor, processor.parameterRefs.bpm), 1e-3);
    EXPECT_EQ (juce::String ("Mine"), presetLabel());

    // A failed load must leave the number of history steps unchanged.
    const auto steps = history().getNumSteps();
    EXPECT_NE (juce::String(), loadPresetFrom (folder.file ("missing.ondrel")));
    EXPECT_EQ (steps, history().getNumSteps()) << "a refused file leaves no step";
}

// Note changes from the wheel, from the arrow-key nudge and from gate and accent buttons all go
// into the history; a stroke along the gate row is one step.
TEST_F (EditorHistoryTest, NoteEditsAreStepsAndTheWheelCrossesOctaves)
{
    auto& step4 = bank().synthPatterns[0].steps[4];
    step4.note = 36; // C2
    editor->refreshPanels();

    juce::MouseWheelDetails down {};
    // Each notch of -50/256 lowers the note one semitone; the events are timed a millisecond
    // apart.
    down.deltaY = -50.0f / 256.0f;
    for (int notch = 0; notch < 3; ++notch)
    {
        const auto when = juce::Time (juce::Time::getCurrentTime().toMilliseconds() + notch + 1);
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &noteSlider (4), &noteSlider (4), when, {}, when, 1, false);
        noteSlider (4).mouseWheelMove (e, down);
    }
    // 36 down three semitones is 33, and the slider shows the full note number rather than a note
    // within one octave.
    EXPECT_EQ (33, step4.note.load()) << "C2 down three semitones is A1";
    EXPECT_DOUBLE_EQ (33.0, noteSlider (4).getValue()) << "the slider shows the note, octave and all";
    EXPECT_EQ (1, history().getNumSteps()) << "one run of the wheel on one note";

    // The arrow keys act on the step edited last, a semitone or (with Shift) an octave; here plain and inside a host
    // the arrows are the host's, so drive the panel as the keys would.
    sequencerPanel().nudgeSelectedNote (12);
    EXPECT_EQ (45, step4.note.load());
    editor->undo();
    EXPECT_EQ (36, step4.note.load());

    // Right-click on a rest's gate plays it accented; on its slide too, as on the drum grid.
    auto& step6 = bank().synthPatterns[0].steps[6];
    step6.gate = false;
    step6.accent = false;
    step6.slide = false;
    editor->refreshPanels();
    // Button 2 is the gate: a right-click on a rest lights it with an accent.
    clickWith (sequencerButton (6, 2), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (step6.gate.load() && step6.accent.load());
    // Button 4 is the slide: a right-click there repeats the accent gesture, making the step plain
    // while leaving the gate on and the slide off.
    clickWith (sequencerButton (6, 4), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (step6.gate.load());
    EXPECT_FALSE (step6.accent.load()) << "a second accent gesture makes it plain";
    EXPECT_FALSE (step6.slide.load()) << "the slide is not the right button's business";
    EXPECT_TRUE (sequencerButton (6, 2).getToggleState());

    // A stroke along the gate row paints the first step's new gate.
    for (const int s : { 8, 9, 10 })
        bank().synthPatterns[0].steps[(size_t) s].gate = true;
    editor->refreshPanels();
    const auto before = history().getNumSteps();
    // Starts on lit gate 8, so the stroke turns gates off; it crosses step 10's accent before its
    // gate, and all three gates end off in one step.
    stroke (sequencerButton (8, 2), { &sequencerButton (9, 2), &sequencerButton (10, 3), &sequencerButton (10, 2) });
    for (const int s : { 8, 9, 10 })
        EXPECT_FALSE (bank().synthPatterns[0].steps[(size_t) s].gate.load()) << s;
    EXPECT_EQ (before + 1, history().getNumSteps());
}

// A state loaded from outside drops the whole history and shows the incoming preset name.
TEST_F (EditorHistoryTest, AStateLoadedFromOutsideStartsTheHistoryAfresh)
{
    leftClick (button (clearDrum));
    ASSERT_TRUE (history().canUndo());

    juce::MemoryBlock blob;
    OndrelProcessor other;
    other.editorSettings.presetName = "From the host";
    other.getStateInformation (blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    // The timer callback is called directly, so the editor takes in the new state now instead of
    // on its next tick.
    editor->timerCallback();

    EXPECT_FALSE (history().canUndo()) << "undo would otherwise bring old patterns into the loaded state";
    EXPECT_EQ (juce::String ("From the host"), presetLabel());
    EXPECT_FALSE (button (undoButton).isEnabled());
}

// With no standalone wrapper, a full gesture on a parameter leaves no step in the history.
TEST_F (EditorHistoryTest, InsideAHostKnobMovesStayWithTheHost)
{
    juce::RangedAudioParameter& cutoff = fixture.processor->parameterRefs.filterCutoff;
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (0.9f);
    cutoff.endChangeGesture();
    EXPECT_FALSE (history().canUndo());
}

// In the standalone application a gesture of many values is one step, and a value set without a
// gesture is another.
TEST_F (StandaloneHistoryTest, KnobMovesAndTypedValuesJoinTheHistory)
{
    juce::RangedAudioParameter& cutoff = fixture.processor->parameterRefs.filterCutoff;
    const auto start = cutoff.getValue();

    // A drag: many values, one step.
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (0.5f);
    cutoff.setValueNotifyingHost (0.6f);
    cutoff.endChangeGesture();
    // A value typed into a box arrives without a gesture.
    fixture.setParameter (fixture.processor->parameterRefs.bpm, 128.0f);

    ASSERT_EQ (2, history().getNumSteps());
    EXPECT_EQ (juce::String ("BPM"), history().getUndoName());
    EXPECT_TRUE (button (undoButton).getTooltip().contains ("BPM")) << button (undoButton).getTooltip();

    // Undo goes last first: tempo back to its default of 120, then the cutoff back to where it
    // started.
    editor->undo();
    EXPECT_NEAR (120.0, rawValue (processor, processor.parameterRefs.bpm), 1e-3);
    editor->undo();
    EXPECT_NEAR (start, cutoff.getValue(), 1.0e-5f);
    // Undo and redo move through existing steps without adding new ones.
    EXPECT_EQ (2, history().getNumSteps()) << "undoing records nothing new";
    editor->redo();
    EXPECT_NEAR (0.6f, cutoff.getValue(), 1.0e-5f) << "to the nearest step of the parameter";

    // INIT moves every parameter, as one step of its own.
    leftClick (button (init));
    EXPECT_EQ (juce::String ("INIT"), history().getUndoName());
}

// Saving onto an existing preset asks first; Cancel leaves the file alone, Replace overwrites it,
// and a new name asks nothing.
TEST_F (EditorHistoryTest, SavingOverAPresetAsksFirst)
{
    ScratchFolder folder;
    const auto existing = folder.file ("Bass.ondrel");
    // The file holds plain text rather than a preset, so an overwrite can be seen as a readable
    // preset.
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    int asked = 0;
    bool answer = false;
    // The dialog is replaced by a stub that counts the calls, checks which file it is asked about
    // and replies at once with the current answer.
    askToReplace() = [&] (const juce::File& file, std::function<void (bool)> reply)
    {
        ++asked;
        EXPECT_EQ (existing, file);
        reply (answer);
    };

    // "Bass" typed in the dialog: the dialog saw no file of that name, the extension makes it Bass.ondrel.
    saveChosenFile (folder.file ("Bass"));
    EXPECT_EQ (1, asked);
    EXPECT_EQ (juce::String ("keep me"), existing.loadFileAsString()) << "Cancel keeps the old file";

    answer = true;
    saveChosenFile (folder.file ("Bass"));
    EXPECT_EQ (2, asked);
    EXPECT_TRUE (PresetFile::read (existing).isValid()) << "Replace writes the preset";

    // No question is asked for a name that has no file yet, and the extension is added.
    saveChosenFile (folder.file ("New"));
    EXPECT_EQ (2, asked) << "a new name needs no question";
    EXPECT_TRUE (folder.file ("New.ondrel").existsAsFile());
}

// The preset name saved with getStateInformation appears again on a new processor and a new
// editor.
TEST_F (EditorHistoryTest, ThePresetNameShowsAgainInTheNextSession)
{
    ScratchFolder folder;
    ASSERT_EQ (juce::String(), savePresetTo (folder.file ("Acid Morning")));

    juce::MemoryBlock blob;
    processor.getStateInformation (blob); // what the standalone application keeps on quitting

    PreparedProcessor next;
    next.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    OndrelEditor reopened (*next.processor);
    EXPECT_EQ (juce::String ("Acid Morning"), presetLabelOf (reopened));
    // The reopened editor is local, so its deletion is reported to its processor before it goes
    // out of scope.
    next.processor->editorBeingDeleted (&reopened);
}

// A wheel level change, a ctrl+wheel roll and a row voice switch make three undo steps, and undo
// also updates the grid, the row label and the voice strip.
TEST_F (EditorHistoryTest, WheelLevelsRollsAndRowVoicesAreUndoStepsTheGridAndStripFollow)
{
    auto& pattern = bank().drumPatterns[0];
    auto& cell = pattern.steps[0][0]; // the demo's accented kick on the first beat
    const auto now = juce::Time::getCurrentTime();
    const auto eventOn = [&] (juce::Component& c, juce::ModifierKeys mods)
    {
        const auto centre = c.getLocalBounds().getCentre().toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, centre,
                                 now, 1, false);
    };

    // A notch down from the accented 1.0 gives 0.875, and a ctrl notch up sets the roll to 2.
    drumCell (0, 0).mouseWheelMove (eventOn (drumCell (0, 0), {}), { 0.0f, -1.0f, false, false, false });
    drumCell (0, 0).mouseWheelMove (eventOn (drumCell (0, 0), ctrl), { 0.0f, 1.0f, false, false, false });
    // Labels are the only Label children of the panel, one per row, so index 9 is the RIM row; a
    // right-press switches it to claves.
    auto& rimName = *childrenOfType<juce::Label> (drumPanel())[9];
    static_cast<juce::Component&> (drumPanel()).mouseDown (eventOn (rimName, juce::ModifierKeys::rightButtonModifier));

    EXPECT_FLOAT_EQ (0.875f, cell.level.load());
    EXPECT_EQ (2, cell.ratchet.load());
    EXPECT_TRUE (pattern.playsOtherVoice (9));
    EXPECT_EQ (voiceStrip().getVoice(), DrumInstrument::Claves);
    EXPECT_EQ (3, history().getNumSteps());

    // The three undos run in reverse order: the voice first, then the roll, then the level; one
    // redo brings back the level.
    EXPECT_TRUE (keyPress ('z', ctrl));
    EXPECT_FALSE (pattern.playsOtherVoice (9));
    EXPECT_EQ (rimName.getText(), "RIM");
    EXPECT_EQ (voiceStrip().getVoice(), DrumInstrument::Rimshot);
    EXPECT_TRUE (keyPress ('z', ctrl));
    EXPECT_EQ (1, cell.ratchet.load());
    EXPECT_EQ (drumCell (0, 0).getButtonText(), "");
    EXPECT_TRUE (keyPress ('z', ctrl));
    EXPECT_FLOAT_EQ (1.0f, cell.level.load());
    EXPECT_TRUE (keyPress ('z', ctrl | shift));
    EXPECT_FLOAT_EQ (0.875f, cell.level.load());
}

// STEPS sets each step's level, tune and decay of one row: a drag is one undo step however far it goes, a typed
// value or a run of wheel notches on one bar is one more, values are kept in range, and the grid shows the level.
TEST_F (EditorHistoryTest, TheStepEditorSetsLevelTuneAndDecayAsUndoSteps)
{
    // Steps 4 and 12 are lit in the demo snare; the ASSERT guards the cases that rely on step 4.
    auto& snare = bank().drumPatterns[0].steps[1]; // the demo's snare: steps 4 and 12 on
    ASSERT_TRUE (snare[4].active.load());
    // The editor edits pattern 0, row 1, and records its changes into the editor's history.
    DrumStepEditor steps (bank(), 0, 1, "SNARE", &history());
    showsStepEditor (steps); // as if STEPS had opened it
    int changes = 0;
    steps.onChange = [&] { ++changes; };

    // The bars in the order they are added: for each step its level, tune and decay.
    auto bars = childrenOfType<FineSlider> (steps);
    ASSERT_EQ (bars.size(), (size_t) (3 * DrumStepEditor::numSteps));
    // Each step has three bars, and a Field value picks one of them, so step 4's decay bar is
    // bars[4 * 3 + decay].
    const auto bar = [&] (DrumStepEditor::Field field, int step) -> FineSlider& { return *bars[(size_t) (step * 3 + field)]; };
    EXPECT_DOUBLE_EQ (bar (DrumStepEditor::decay, 4).getValue(), 0.5);

    struct Case { DrumStepEditor::Field field; int step; std::vector<double> dragThrough; float stored; };
    // Each case drags one bar through the listed values and expects the last one stored; -30
    // tuning is clamped to -24.
    const Case cases[] = {
        { DrumStepEditor::tuning, 4, { 1.0, 3.5, 7.0 }, 7.0f },
        { DrumStepEditor::decay, 4, { 0.6, 0.2 }, 0.2f },
        { DrumStepEditor::level, 12, { 0.5, 0.4 }, 0.4f },
        { DrumStepEditor::tuning, 0, { -30.0 }, -24.0f }, // an off step can be set too; kept in range
    };
    const auto fieldOf = [&] (DrumStepEditor::Field field, int step)
    {
        const auto& cell = snare[(size_t) step];
        return field == DrumStepEditor::level ? cell.level.load() : field == DrumStepEditor::tuning ? cell.tuning.load()
                                                                                                   : cell.decay.load();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "field " << c.field << ", step " << c.step);
        const auto stepsBefore = history().getNumSteps();
        const auto was = fieldOf (c.field, c.step);
        auto& b = bar (c.field, c.step);
        // The drag begin and end callbacks are called by hand, so all the setValue calls between
        // them fall inside one gesture.
        b.onDragStart();
        for (auto v : c.dragThrough)
            b.setValue (v, juce::sendNotificationSync);
        b.onDragEnd();
        EXPECT_FLOAT_EQ (fieldOf (c.field, c.step), c.stored);
        EXPECT_EQ (history().getNumSteps(), stepsBefore + 1) << "one drag, one step";

        EXPECT_TRUE (keyPress ('z', ctrl));
        EXPECT_FLOAT_EQ (fieldOf (c.field, c.step), was);
        // Undo also moves the bar of the open step editor, not just the stored value.
        EXPECT_DOUBLE_EQ (b.getValue(), (double) was) << "the open editor shows the undo";
        EXPECT_TRUE (keyPress ('z', ctrl | shift));
        EXPECT_FLOAT_EQ (fieldOf (c.field, c.step), c.stored);
    }
    EXPECT_GT (changes, 0);
    // After undo and redo, step 12 keeps level 0.4, which the grid cell's tooltip shows as "Level
    // 40".
    EXPECT_TRUE (drumCell (1, 12).getTooltip().startsWith ("Level 40")) << drumCell (1, 12).getTooltip();

    // Wheel notches (or double-clicks) on one bar in a row are one step.
    const auto stepsBefore = history().getNumSteps();
    // Two calls in a row on the same bar make one step, so one undo goes back to the tuning before
    // both, 0.0.
    steps.setValue (DrumStepEditor::tuning, 12, 2.0);
    steps.setValue (DrumStepEditor::tuning, 12, 3.0);
    EXPECT_FLOAT_EQ (snare[12].tuning.load(), 3.0f);
    EXPECT_EQ (history().getNumSteps(), stepsBefore + 1);
    EXPECT_TRUE (keyPress ('z', ctrl));
    EXPECT_FLOAT_EQ (snare[12].tuning.load(), 0.0f);
}
