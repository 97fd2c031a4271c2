/*
 * Tests the plug-in's main editor by driving its private controls the way a user would, against a
 * prepared processor that the fixture builds first. Most tests follow one sequence: an action (a
 * click, a key, a parameter change), then an audio block so the processor's clock takes in any
 * request, then a direct timerCallback so the editor shows the new state. Geometry, texts,
 * tooltips, palette colours and snapshot pixels are compared with fixed values. Behaviour covers
 * the transport, host sync, the space bar under the standalone wrapper, focus rules, INIT,
 * state-revision refreshes, the CLEARs, TRIG previews, note previews and the drum voice strip.
 */
#include "support/ComponentTesting.h"
#include "support/ProcessorFixture.h"
#include "ui/Fonts.h"
#include "ui/OndrelEditor.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

// Friend of the editor: reaches its controls the way the user sees them.
class OndrelEditorTest : public ::testing::Test
{
protected:
    // The wrapper type has to be in place before the processor exists. wrapperSet is declared
    // before fixture, so its initialiser runs first: the comma expression calls
    // setTypeOfNextNewPlugin and then yields true. The default, wrapperType_Undefined, is the case
    // that InsideAHostTheSpaceBarTravelsOn treats as running in a host.
    explicit OndrelEditorTest (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
        : wrapperSet ((juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper), true)),
          editor (std::make_unique<OndrelEditor> (*fixture.processor))
    {
        // Restored right after construction, so the next processor built in the same test binary
        // does not inherit the standalone type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    // The processor is told before the editor is destroyed. This clears its record of the active
    // editor, so it never keeps a pointer to a freed editor. The reference members below dangle
    // once editor is reset, so nothing may use them after this point.
    ~OndrelEditorTest() override
    {
        fixture.processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    OndrelProcessor& processor() { return *fixture.processor; }
    SequencerClock& clock() { return processor().getEngine().getClock(); }
    PatternBank& bank() { return processor().getEngine().getPatternBank(); }

    // One audio block: the clock consumes requests and publishes its state.
    void processBlock()
    {
        // Two channels of 512 samples with no MIDI. The buffer starts silent, so any output comes
        // from the processor.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor().processBlock (buffer, midi);
    }

    // What the grids show: the drum cell (row, step) lit, and the note name over a synth step.
    bool drumCellLit (int row, int step)
    {
        // Step buttons are taken in row-major order with 16 per row, so row 2, step 7 reads index
        // 39. There is no bounds check, so row and step must be in range.
        return childrenOfType<DrumPanel::StepButton> (drumPanel)[(size_t) (row * 16 + step)]->getToggleState();
    }

    // Step 3 reads label index 7.
    juce::String synthStepName (int step)
    {
        // The four row captions come first, then one name per step.
        return childrenOfType<juce::Label> (sequencerPanel)[(size_t) (4 + step)]->getText();
    }

    // One editor tick, after the audio thread had its block.
    void blockThenTick()
    {
        processBlock();
        // Called directly instead of waiting for the message-loop timer, so each test controls
        // exactly when the editor polls.
        editor->timerCallback();
    }

    // Set before the processor is built: it takes its wrapper type then.
    bool wrapperSet;
    // Declared after wrapperSet and before editor, because the editor's initialiser dereferences
    // fixture.processor.
    PreparedProcessor fixture;
    // Created in the constructor's initialiser list. By then the fixture's processor exists and
    // the wrapper type is set.
    std::unique_ptr<OndrelEditor> editor;
    // Bound after editor is initialised; if it were declared above editor, it would dereference an
    // empty pointer. Every control reference below depends on it.
    OndrelEditor& e = *editor;

    // These reach the editor's private members through friendship. They name the live controls,
    // not copies, so a test sees what the user would see.
    juce::TextButton& playButton = e.playButton;
    juce::TextButton& stopButton = e.stopButton;
    juce::Slider& bpmSlider = e.bpmSlider;
    juce::Label& bpmLabel = e.bpmLabel;
    juce::Slider& swingSlider = e.swingSlider;
    juce::Label& swingLabel = e.swingLabel;
    juce::Label& hostSyncLabel = e.hostSyncLabel;
    juce::TextButton& saveButton = e.saveButton;
    juce::TextButton& loadButton = e.loadButton;
    juce::TextButton& initButton = e.initButton;
    juce::Label& presetNameLabel = e.presetNameLabel;
    juce::Slider& masterSlider = e.masterSlider;
    juce::Label& masterLabel = e.masterLabel;
    MixerPanel& mixerPanel = e.mixerPanel;
    SynthPanel& synthPanel = e.synthPanel;
    SequencerPanel& sequencerPanel = e.sequencerPanel;
    DrumPanel& drumPanel = e.drumPanel;
    DrumVoiceStrip& drumVoiceStrip = e.drumVoiceStrip;
    juce::Label& drumPatternLabel = e.drumPatternLabel;
    juce::TextButton& clearSynthButton = e.clearSynthButton;
    juce::TextButton& clearDrumButton = e.clearDrumButton;
    std::array<OndrelEditor::Section, 4>& sections = e.sections;
    juce::TextButton& exportButton = e.exportButton;
};

namespace
{
// A host transport that is always playing at a fixed tempo.
struct PlayingHost : juce::AudioPlayHead
{
    explicit PlayingHost (double bpmToReport) : bpm (bpmToReport) {}

    // Every call reports the same thing: playing, at the given tempo, at position zero.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setPpqPosition (0.0);
        info.setTimeInSamples (0);
        return info;
    }

    double bpm;
};

struct StandaloneEditorTest : OndrelEditorTest
{
    // Builds the editor for the standalone wrapper. That is the only case in which it takes
    // keyboard focus and handles the space bar.
    StandaloneEditorTest() : OndrelEditorTest (juce::AudioProcessor::wrapperType_Standalone) {}
};
} // namespace

TEST_F (OndrelEditorTest, TransportBarCaptionsAndPanelsSitAtTheDesignGeometry)
{
    // The editor opens at its fixed design size of 1400 by 853.
    ASSERT_EQ (juce::Rectangle<int> (0, 0, 1400, 853), editor->getBounds());

    // Each entry is paired by index with seen below, and its name is added to the failure message.
    // Reordering one array without the other compares the wrong controls.
    const std::pair<const char*, juce::Rectangle<int>> table[] {
        { "playButton", { 136, 8, 60, 28 } },
        { "stopButton", { 200, 8, 60, 28 } },
        { "bpmLabel", { 274, 8, 34, 28 } },
        { "bpmSlider", { 308, 8, 170, 28 } },
        { "swingLabel", { 486, 8, 46, 28 } },
        { "swingSlider", { 532, 8, 150, 28 } },
        { "hostSyncLabel", { 690, 8, 150, 28 } },
        { "saveButton", { 842, 8, 52, 28 } },
        { "loadButton", { 898, 8, 52, 28 } },
        { "initButton", { 954, 8, 52, 28 } },
        { "presetNameLabel", { 1014, 8, 120, 28 } },
        { "masterLabel", { 1146, 8, 52, 28 } },
        { "masterSlider", { 1198, 8, 198, 28 } },
        { "section 0", { 8, 44, 1384, 20 } },
        { "mixerPanel", { 6, 64, 1388, 220 } },
        { "section 1", { 8, 284, 1384, 20 } },
        { "synthPanel", { 6, 306, 1388, 110 } },
        { "section 2 (less CLEAR)", { 8, 416, 1324, 20 } },
        { "sequencerPanel", { 6, 438, 1388, 156 } },
        { "clearSynthButton", { 1332, 418, 60, 16 } },
        { "section 3 (less CLEAR)", { 8, 594, 1324, 20 } },
        { "drumPanel", { 6, 616, 1388, 229 } },
        { "clearDrumButton", { 1332, 596, 60, 16 } },
    };

    const juce::Rectangle<int> seen[] {
        playButton.getBounds(),      stopButton.getBounds(),     bpmLabel.getBounds(),
        bpmSlider.getBounds(),       swingLabel.getBounds(),     swingSlider.getBounds(),
        hostSyncLabel.getBounds(),   saveButton.getBounds(),     loadButton.getBounds(),
        initButton.getBounds(),      presetNameLabel.getBounds(), masterLabel.getBounds(),
        masterSlider.getBounds(),    sections[0].area,           mixerPanel.getBounds(),
        sections[1].area,            synthPanel.getBounds(),     sections[2].area,
        sequencerPanel.getBounds(),  clearSynthButton.getBounds(), sections[3].area,
        drumPanel.getBounds(),       clearDrumButton.getBounds(),
    };

    // Catches an entry added to one array only; without it, the loop would read past the end of
    // the shorter array.
    static_assert (std::size (table) == std::size (seen));
    for (size_t i = 0; i < std::size (table); ++i)
        EXPECT_EQ (table[i].second, seen[i]) << table[i].first;
}

// EXPORT takes the empty right end of the BASS SYNTH caption: it covers no other control, and every element of the
// layout keeps its place (checked above).
TEST_F (OndrelEditorTest, ExportSitsInTheSynthCaptionClearOfEveryOtherControl)
{
    // The button spans x 1322 to 1392 and y 286 to 302. That fits inside section 1's area (x 8 to
    // 1392, y 284 to 304).
    EXPECT_EQ (exportButton.getBounds(), juce::Rectangle<int> (1322, 286, 70, 16));
    EXPECT_TRUE (sections[1].area.contains (exportButton.getBounds()));
    EXPECT_EQ (sections[1].hint, juce::String()) << "no hint runs under it";

    // Checks every sibling except the button itself. Hidden children are skipped, so controls
    // shown only in other modes may share the space.
    for (auto* child : exportButton.getParentComponent()->getChildren())
    {
        const auto overlaps = child != &exportButton && child->isVisible() && child->getBounds().intersects (exportButton.getBounds());
        EXPECT_FALSE (overlaps) << child->getName();
    }
}

TEST_F (OndrelEditorTest, ControlsCarryTheirTextsAndTooltips)
{
    // The tuples hold references, so each check reads the editor's own button.
    const std::tuple<juce::TextButton&, const char*, const char*> buttons[] {
        { playButton, "PLAY", "Start the sequencers (space bar)" },
        { stopButton, "STOP", "Stop the sequencers (space bar)" },
        { saveButton, "SAVE", "Save sound, mixer and patterns over the current preset, or as a new one (Ctrl+S).   "
                              "Right-click: Save As (Ctrl+Shift+S)" },
        { loadButton, "LOAD", "Load a preset (Ctrl+O)" },
        { initButton, "INIT", "Reset all settings and load the demo patterns (asks first when there are unsaved "
                              "changes; UNDO brings everything back)" },
        { clearSynthButton, "CLEAR", "Clear the bass pattern" },
        { clearDrumButton, "CLEAR", "Clear the drum pattern" },
    };

    for (const auto& [button, text, tooltip] : buttons)
    {
        EXPECT_EQ (juce::String (text), button.getButtonText());
        EXPECT_EQ (juce::String (tooltip), button.getTooltip()) << text;
    }

    EXPECT_EQ (juce::String ("BPM|SWING|MASTER"),
               bpmLabel.getText() + "|" + swingLabel.getText() + "|" + masterLabel.getText());
    EXPECT_EQ (juce::String(), presetNameLabel.getText());
    // If clicks toggled PLAY, it would light before the clock had actually started.
    EXPECT_FALSE (playButton.getClickingTogglesState()) << "PLAY is lit by the clock, not by clicks";

    const char* titles[] { "MIXER", "BASS SYNTH", "BASS SEQUENCER", "DRUM MACHINE" };
    const char* hints[] { "send REV / DLY feed the AUX effects", "",
                          "SLIDE glides into the next step  -  ACCENT = louder, brighter",
                          "click: step on/off  -  right-click / shift-click: accent" };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (juce::String (titles[i]), sections[i].title);
        EXPECT_EQ (juce::String (hints[i]), sections[i].hint);
        // Only the fourth section, DRUM MACHINE, uses the drum accent; the other three use the
        // synth accent.
        EXPECT_EQ (i == 3 ? Palette::drumAccent : Palette::synthAccent, sections[i].colour) << titles[i];
    }
}

TEST_F (OndrelEditorTest, TransportSlidersFollowTheirParameters)
{
    // No block or tick runs between these calls and the checks, so the sliders must follow
    // parameter changes without any polling.
    fixture.setParameter (fixture.params.bpm, 137.5f);
    fixture.setParameter (fixture.params.swing, 62.0f);
    fixture.setParameter (fixture.params.masterVolume, -6.0f);

    EXPECT_NEAR (137.5, bpmSlider.getValue(), 1e-3);
    EXPECT_NEAR (62.0, swingSlider.getValue(), 1e-3);
    EXPECT_NEAR (-6.0, masterSlider.getValue(), 1e-3);
}

TEST_F (OndrelEditorTest, SliderTextBoxesUseThePaletteEverywhere)
{
    // The fifth entry is the synth panel's first Slider child, whichever knob that is.
    const juce::Slider* sliders[] { &bpmSlider, &masterSlider, &mixerPanel.strips[3].volumeSlider,
                                    &mixerPanel.delayTimeKnob, childrenOfType<juce::Slider> (synthPanel).front() };

    for (const auto* slider : sliders)
    {
        // Each slider's text box is expected as its first child. The ASSERT ends the test there if
        // it is not a Label.
        const auto* box = dynamic_cast<const juce::Label*> (slider->getChildComponent (0));
        ASSERT_NE (nullptr, box);
        EXPECT_EQ (juce::Colours::transparentBlack, box->findColour (juce::Label::outlineColourId)) << box->getText();
        EXPECT_EQ (Palette::background, box->findColour (juce::Label::backgroundColourId)) << box->getText();
        EXPECT_EQ (Palette::text, box->findColour (juce::Label::textColourId)) << box->getText();
    }
}

TEST_F (OndrelEditorTest, SnapshotShowsTheWholeEditorOnItsBackground)
{
    // The snapshot is also written as a PNG beside the test executable so it can be looked at. It
    // is deleted first, so a failed write leaves no old image behind.
    const auto image = snapshot (*editor);
    ASSERT_EQ (1400, image.getWidth());
    ASSERT_EQ (853, image.getHeight());

    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("editor-snapshot.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // The bottom 8 rows stay empty, so the corners show the window background.
    EXPECT_TRUE (coloursClose (Palette::background, image.getPixelAt (0, 852), 0));
    EXPECT_TRUE (coloursClose (Palette::background, image.getPixelAt (1399, 852), 0));
    EXPECT_TRUE (coloursClose (Palette::panel, image.getPixelAt (700, 43), 0)) << "line under the transport bar";
    EXPECT_TRUE (coloursClose (Palette::panel, image.getPixelAt (10, 214), 0)) << "inside the first mixer strip, left of its knobs";

    // The title "Ondrel" is drawn in the synth colour at the left of the bar.
    int titlePixels = 0;
    // Scans x 12 to 131 and y 0 to 43, the bar's left end above the line at y 43. Only pixels
    // exactly in the synth accent are counted.
    for (int y = 0; y < 44; ++y)
        for (int x = 12; x < 132; ++x)
            titlePixels += image.getPixelAt (x, y) == Palette::synthAccent ? 1 : 0;
    EXPECT_GT (titlePixels, 100);
}

TEST_F (OndrelEditorTest, PlayButtonLightsWhileTheClockRuns)
{
    EXPECT_FALSE (playButton.getToggleState());

    // A click only queues a start request. The clock acts on it in the next block, and the button
    // follows it on the next tick.
    leftClick (playButton);
    EXPECT_FALSE (playButton.getToggleState()) << "a click alone does not light it";
    blockThenTick();
    EXPECT_TRUE (clock().isPlaying());
    EXPECT_TRUE (playButton.getToggleState());

    leftClick (stopButton);
    blockThenTick();
    EXPECT_FALSE (clock().isPlaying());
    EXPECT_FALSE (playButton.getToggleState());
}

TEST_F (OndrelEditorTest, HostSyncShowsTheHostTempoAndLocksTheBpmSlider)
{
    // With no play head set, the first tick leaves the readout empty and the BPM slider usable.
    editor->timerCallback();
    EXPECT_EQ (juce::String(), hostSyncLabel.getText());
    EXPECT_TRUE (bpmSlider.isEnabled());

    PlayingHost host (128.0);
    // The processor is given a pointer to a local object. It is set back to nullptr before the
    // host goes out of scope at the end of the test.
    processor().setPlayHead (&host);
    blockThenTick();
    // The host tempo is shown with one decimal.
    EXPECT_EQ (juce::String ("HOST SYNC 128.0 BPM"), hostSyncLabel.getText());
    EXPECT_FALSE (bpmSlider.isEnabled());
    EXPECT_TRUE (playButton.getToggleState()) << "the host's transport plays the sequencers";

    processor().setPlayHead (nullptr);
    blockThenTick();
    EXPECT_EQ (juce::String(), hostSyncLabel.getText());
    EXPECT_TRUE (bpmSlider.isEnabled());
}

TEST_F (OndrelEditorTest, InsideAHostTheSpaceBarTravelsOn)
{
    // Under the default wrapper, keyPressed returns false so the host gets the key. The block that
    // follows proves no start request was queued either.
    EXPECT_FALSE (editor->getWantsKeyboardFocus());
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    processBlock();
    EXPECT_FALSE (clock().isPlaying());
    EXPECT_TRUE (playButton.getMouseClickGrabsKeyboardFocus()) << "focus rules are left as JUCE has them";
}

TEST_F (StandaloneEditorTest, SpaceBarTogglesPlayAndModifiedSpacesDoNothing)
{
    ASSERT_TRUE (editor->getWantsKeyboardFocus());
    const juce::KeyPress space (juce::KeyPress::spaceKey);

    EXPECT_TRUE (editor->keyPressed (space));
    processBlock();
    EXPECT_TRUE (clock().isPlaying());

    // With Shift, Ctrl or Alt held, space is refused and the clock keeps playing; one block after
    // each press shows no stop was queued.
    const juce::ModifierKeys::Flags chords[] { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                               juce::ModifierKeys::altModifier };
    for (const auto modifier : chords)
    {
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, modifier, 0))) << modifier;
        processBlock();
        EXPECT_TRUE (clock().isPlaying()) << modifier;
    }

    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a')));

    EXPECT_TRUE (editor->keyPressed (space));
    processBlock();
    EXPECT_FALSE (clock().isPlaying());
}

TEST_F (StandaloneEditorTest, NoButtonOrSliderTakesTheFocusOnAClick)
{
    int checked = 0;
    // Written as a std::function so the lambda can call itself. The walk goes depth first through
    // the whole component tree, hidden parts included.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr)
            {
                ++checked;
                EXPECT_FALSE (child->getMouseClickGrabsKeyboardFocus()) << child->getName() << " in "
                                                                        << parent.getName();
            }
            visit (*child);
        }
    };
    visit (*editor);

    // Transport bar 8, mixer 8 x 6 + 4, synth 14 knobs, sequencer 16 x 6, drums 11 TRIG + 11 x 16 cells, two CLEARs,
    // UNDO and REDO; the PATTERN control 2, the captions' length and transpose boxes 3 x (slider, -, +), the patterns
    // view 21, the generators' GENERATE, MUTATE and settings twice, EUCLID and STEPS 8; EXPORT; the drum voice strip
    // 4; the plug-ins' MIDI OUT and the strips' OUT switches 9 and the MIDI learn list's X and FORGET ALL 2, hidden
    // here; the preset arrows 2 and the preset list's close 1.
    EXPECT_EQ (8 + 52 + 14 + 96 + 187 + 2 + 2 + 2 + 9 + 21 + 8 + 1 + 4 + 9 + 2 + 3, checked);
}

TEST_F (OndrelEditorTest, InitRestoresDefaultsAndTheDemoPatterns)
{
    // Read before any edit, so it holds the demo pattern's value for the first kick cell.
    const auto demoStep = bank().drumPatterns[0].steps[0][0].active.load();
    fixture.setParameter (fixture.params.bpm, 150.0f);
    fixture.setParameter (fixture.params.strips[1].mute, 1.0f);
    // INIT is expected to raise this counter exactly once.
    const int revisionBefore = processor().stateRevision.load();

    // Edits on screen: one drum cell clicked, one synth note changed.
    leftClick (*childrenOfType<DrumPanel::StepButton> (drumPanel)[0]);
    // Proves the click flipped the cell. Without this, the INIT check could pass without INIT
    // doing anything.
    ASSERT_NE (demoStep, drumCellLit (0, 0));
    const auto demoName = synthStepName (0);
    // The note is raised in the bank directly, and refresh makes the grid redisplay it.
    bank().synthPatterns[0].steps[0].note = bank().synthPatterns[0].steps[0].note.load() + 1;
    sequencerPanel.refresh();
    ASSERT_NE (demoName, synthStepName (0));

    leftClick (initButton);

    EXPECT_EQ (juce::String ("Init"), presetNameLabel.getText());
    EXPECT_EQ (demoStep, drumCellLit (0, 0)) << "the drum grid shows the demo again";
    EXPECT_EQ (demoName, synthStepName (0)) << "the synth grid shows the demo again";
    EXPECT_NEAR (120.0, bpmSlider.getValue(), 1e-3);
    EXPECT_FALSE (mixerPanel.strips[1].muteButton.getToggleState());
    EXPECT_EQ (demoStep, bank().drumPatterns[0].steps[0][0].active.load());
    EXPECT_EQ (revisionBefore + 1, processor().stateRevision.load());

    // The revision is already taken in, so the next tick leaves an edit made since then on screen.
    bank().drumPatterns[0].steps[5][5].active = ! drumCellLit (5, 5);
    editor->timerCallback();
    EXPECT_NE (bank().drumPatterns[0].steps[5][5].active.load(), drumCellLit (5, 5));
}

TEST_F (OndrelEditorTest, GridsCatchUpWithAStateLoadedElsewhereOnTheNextTick)
{
    bank().synthPatterns[0].steps[3].note = 47; // B2
    bank().drumPatterns[0].steps[2][7].active = ! drumCellLit (2, 7);
    const auto nameBefore = synthStepName (3);

    editor->timerCallback();
    // Changing the bank alone does not refresh the grids; they wait for the revision counter.
    EXPECT_EQ (nameBefore, synthStepName (3)) << "no refresh without a new revision";

    ++processor().stateRevision; // what a host's state restore does
    editor->timerCallback();
    EXPECT_EQ (juce::String ("B2"), synthStepName (3));
    EXPECT_EQ (bank().drumPatterns[0].steps[2][7].active.load(), drumCellLit (2, 7));
}

TEST_F (OndrelEditorTest, DrumClearTurnsEveryStepOfTheFirstPatternOff)
{
    auto& first = bank().drumPatterns[0];
    // Every field gets a value other than what the loop below expects after the clear.
    first.steps[10][15] = DrumStep { true, 1.0f, 3.0f, 0.9f };
    bank().drumPatterns[1].steps[0][0].active = true;
    const auto synthNote = bank().synthPatterns[0].steps[0].note.load();

    leftClick (clearDrumButton);

    for (const auto& row : first.steps)
        for (const auto& step : row)
        {
            ASSERT_FALSE (step.active.load());
            ASSERT_EQ (0.75f, step.level.load());
            ASSERT_EQ (0.0f, step.tuning.load());
            ASSERT_EQ (0.5f, step.decay.load());
        }

    EXPECT_TRUE (bank().drumPatterns[1].steps[0][0].active.load()) << "only the pattern on screen is cleared";
    EXPECT_EQ (synthNote, bank().synthPatterns[0].steps[0].note.load());
    // cell / 16 gives the row and cell % 16 the step, which walks all 176 cells of the 11-row
    // grid.
    for (int cell = 0; cell < 11 * 16; ++cell)
        ASSERT_FALSE (drumCellLit (cell / 16, cell % 16)) << "row " << cell / 16 << " step " << cell % 16;
}

TEST_F (OndrelEditorTest, SynthClearRestsEveryStepAndKeepsTheNotes)
{
    auto& steps = bank().synthPatterns[0].steps;
    // Sets the note to 50 and all three flags. The clear must reset the flags but keep the note.
    steps[4] = SynthStep { 50, true, true, true };

    leftClick (clearSynthButton);

    for (const auto& step : steps)
        ASSERT_FALSE (step.gate.load() || step.accent.load() || step.slide.load());
    EXPECT_EQ (50, steps[4].note.load());
    EXPECT_EQ (juce::String ("D3"), synthStepName (4)) << "note 50 is D3 (60 is C4)";
}

TEST_F (OndrelEditorTest, TrigButtonsPreviewTheirRowsInstrument)
{
    // The TRIG buttons are found by their text, in child order, so trig[0] belongs to row 0.
    std::vector<juce::TextButton*> trig;
    for (auto* button : childrenOfType<juce::TextButton> (drumPanel))
        if (button->getButtonText() == "TRIG")
            trig.push_back (button);
    ASSERT_EQ (11u, trig.size());

    // Only the KICK strip is heard, so a sound proves the kick (row 0) and nothing else was played.
    fixture.setParameter (fixture.params.strips[1].solo, 1.0f);
    // Runs eight blocks of 512 samples and returns the largest magnitude over all channels. The
    // clock is never started, so any sound comes from a preview.
    const auto peakOfNextBlocks = [this]
    {
        float peak = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            processor().processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, 512));
        }
        return peak;
    };

    // Exactly 0.0, so even residual noise from the voices would fail it.
    EXPECT_EQ (0.0f, peakOfNextBlocks()) << "silence before any TRIG";
    leftClick (*trig[1]); // SNARE, muted by the KICK solo
    EXPECT_EQ (0.0f, peakOfNextBlocks());
    leftClick (*trig[0]); // KICK
    EXPECT_GT (peakOfNextBlocks(), 0.1f);
    EXPECT_FALSE (clock().isPlaying()) << "a preview does not start the sequencers";
}

TEST_F (OndrelEditorTest, AnEditedNoteIsHeardOnlyWhileTheTransportStands)
{
    // The gate starts off so the click below turns it on. The note is 40, and with transpose 2 it
    // is heard as 42.
    auto& step = bank().synthPatterns[0].steps[11];
    step.gate = false;
    step.note = 40;
    bank().synthPatterns[0].transpose = 2; // heard as it would play
    sequencerPanel.refresh();
    const auto& voice = processor().getEngine().getSynthVoice();

    // Switching the gate on plays the step: gate buttons follow the four row captions and the other controls.
    auto buttons = childrenOfType<juce::TextButton> (sequencerPanel);
    // With five text buttons per step, step 11's gate is index 57; the octave-up button used below
    // is index 55.
    leftClick (*buttons[11 * 5 + 2]);
    processBlock();
    EXPECT_EQ (42, voice.getLastNote());
    EXPECT_TRUE (voice.isGateHeld());

    // Playing, a note edit is left for the sequencer to play in its time.
    for (auto& s : bank().synthPatterns[0].steps)
        s.gate = false;
    // The cleared gates are published to the audio side, so the started sequence plays only rests.
    processor().getEngine().publishPatterns();
    clock().requestStart();
    // Each block is 512 samples; 25 blocks are enough for the previewed note to end, as the check
    // below requires.
    for (int i = 0; i < 25; ++i) // past the end of the note above
        processBlock();
    EXPECT_FALSE (voice.isGateHeld());
    // With the transport running, raising the octave must not start a preview, so the voice stays
    // released.
    leftClick (*buttons[11 * 5]); // octave up
    processBlock();
    EXPECT_FALSE (voice.isGateHeld());
}

TEST_F (OndrelEditorTest, TheDrumCaptionShowsTheSelectedRowsVoiceControlsInItsFreeSpace)
{
    // Between the caption's hint and the pattern's name, clear of both.
    EXPECT_EQ (drumVoiceStrip.getBounds(), juce::Rectangle<int> (772, 594, 380, 20));
    juce::GlyphArrangement glyphs;
    // hintEnd is the caption's x, plus 180, plus the hint's measured width in the 10-point font,
    // rounded up.
    glyphs.addLineOfText (makeFont (10.0f), sections[3].hint, 0.0f, 0.0f);
    const auto hintEnd = sections[3].area.getX() + 180 + (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getRight());
    EXPECT_LT (hintEnd, drumVoiceStrip.getX());
    EXPECT_LE (drumVoiceStrip.getRight(), drumPatternLabel.getX());
    for (int i = 0; i < DrumVoiceStrip::numControls; ++i)
        EXPECT_TRUE (drumVoiceStrip.getLocalBounds().contains (drumVoiceStrip.control (i).getBounds())) << i;

    // The kick's controls first; each moves its own parameter.
    const auto& voices = processor().parameterRefs.drumVoices;
    EXPECT_EQ (drumVoiceStrip.nameLabel().getText(), "KICK");
    // sendNotificationSync writes the parameter at once, so it can be read on the next line.
    // Control 0 sets tune and control 3 sets tone.
    drumVoiceStrip.control (0).setValue (5.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (voices[0].tune.get(), 5.0f);
    drumVoiceStrip.control (3).setValue (0.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (voices[0].tone->get(), 0.2f);

    // Selecting the rim row and switching it to the claves shows the claves, which have no tone.
    auto& rimLabel = *childrenOfType<juce::Label> (drumPanel)[9];
    const auto centre = rimLabel.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    static_cast<juce::Component&> (drumPanel)
        .mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                      juce::ModifierKeys::rightButtonModifier, juce::MouseInputSource::defaultPressure,
                                      0.0f, 0.0f, 0.0f, 0.0f, &rimLabel, &rimLabel, now, centre, now, 1, false));
    EXPECT_EQ (drumVoiceStrip.nameLabel().getText(), "CLAVES");
    EXPECT_EQ (drumVoiceStrip.getVoice(), DrumInstrument::Claves);
    EXPECT_FALSE (drumVoiceStrip.control (3).isVisible());
    drumVoiceStrip.control (2).setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (voices[(size_t) DrumInstrument::Claves].level.get(), -12.0f);
    // The rimshot's level stays where it was, so the strip wrote to the claves only.
    EXPECT_FLOAT_EQ (voices[(size_t) DrumInstrument::Rimshot].level.get(), 0.0f);
    EXPECT_FLOAT_EQ (voices[0].tune.get(), 5.0f) << "the kick keeps its setting";

    // A state loaded from elsewhere with the rim row on its own voice brings the strip back to the rimshot.
    bank().drumPatterns[0].setPlaysOtherVoice (9, false);
    e.refreshPanels();
    EXPECT_EQ (drumVoiceStrip.getVoice(), DrumInstrument::Rimshot);
    EXPECT_TRUE (drumVoiceStrip.control (3).isVisible());
}
