/*
 * Tests pattern selection and editing in the editor: the PATTERN control in the transport bar, the
 * patterns view with its slot grid and song strip, and the length, transpose and name boxes in the
 * captions. A fixture builds a prepared processor and an editor, and reaches their private parts.
 * play runs audio blocks and then one editor tick, and playUntilGlobalStep runs blocks until the
 * clock reaches a given step. These helpers cover choices that wait for the next bar line,
 * following the song, program changes and undo. Clicks go straight to mouseDown on the grid or
 * strip, at the centre of a slot or bar.
 */
#include "support/ComponentTesting.h"
#include "support/ProcessorFixture.h"
#include "ui/OndrelEditor.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Friend of the editor: the PATTERN control, the patterns view with the song editor, and how the step grids and
// captions follow the selected pattern.
class PatternEditingTest : public ::testing::Test
{
protected:
    // The processor is told before the editor is destroyed, so it never holds a pointer to a freed
    // editor. The reference members dangle after this.
    ~PatternEditingTest() override
    {
        fixture.processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    OndrelProcessor& processor() { return *fixture.processor; }
    PatternBank& bank() { return processor().getEngine().getPatternBank(); }
    SongPlayer& player() { return processor().getEngine().getSongPlayer(); }
    SequencerClock& clock() { return processor().getEngine().getClock(); }

    // Audio blocks of 512 samples, then one editor tick.
    void play (int blocks = 1, juce::MidiBuffer midi = {})
    {
        // The MIDI goes into the first block only and is cleared after it. One tick follows all
        // the blocks.
        for (int i = 0; i < blocks; ++i)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            processor().processBlock (buffer, midi);
            midi.clear();
        }
        editor->timerCallback();
    }

    // Blocks until the clock has started the given global step.
    void playUntilGlobalStep (int64_t step)
    {
        // Capped at 10000 blocks. The ASSERT fails if the cap ran out or the clock went past the
        // step, and because it sits in a helper it ends only the helper, not the test.
        for (int i = 0; i < 10000 && clock().getCurrentGlobalStep() < step; ++i)
            play();
        ASSERT_EQ (clock().getCurrentGlobalStep(), step);
    }

    // Sends a left-button mouseDown at the centre of a slot straight to the grid, with no
    // hit-testing through parent components.
    void clickSlot (int number)
    {
        auto& grid = browser.grid;
        const auto centre = grid.slotBounds (number).getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                      juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                      0.0f, 0.0f, 0.0f, 0.0f, &grid, &grid, now, centre, now, 1, false);
        grid.mouseDown (event);
    }

    DrumPanel::StepButton& drumCell (int row, int step)
    {
        return *childrenOfType<DrumPanel::StepButton> (drumPanel)[(size_t) (row * 16 + step)];
    }

    PreparedProcessor fixture;
    // Initialised after fixture because it is declared after it. The references below bind after
    // this.
    std::unique_ptr<OndrelEditor> editor = std::make_unique<OndrelEditor> (*fixture.processor);
    OndrelEditor& e = *editor;
    PatternControl& control = e.patternControl;
    PatternBrowser& browser = e.patternBrowser;
    juce::Label& hostSyncLabel = e.hostSyncLabel;
    juce::Label& synthPatternLabel = e.synthPatternLabel;
    juce::Label& drumPatternLabel = e.drumPatternLabel;
    PatternValueBox& synthLengthBox = e.synthLengthBox;
    PatternValueBox& transposeBox = e.transposeBox;
    PatternValueBox& drumLengthBox = e.drumLengthBox;
    SequencerPanel& sequencerPanel = e.sequencerPanel;
    DrumPanel& drumPanel = e.drumPanel;
    juce::TextButton& clearSynthButton = e.clearSynthButton;
    juce::TextButton& clearDrumButton = e.clearDrumButton;
    // Taken as copies of the layout at construction.
    juce::Rectangle<int> bassCaption = e.sections[2].area;
    juce::Rectangle<int> mixerAndSynth = e.mixerPanel.getBounds().getUnion (e.synthPanel.getBounds());
    // These components must not be overlapped by the patterns view when it opens.
    std::vector<juce::Component*> keptFree { &e.playButton, &e.stopButton, &e.undoButton, &e.redoButton, &e.saveButton,
                                             &sequencerPanel, &drumPanel, &synthLengthBox, &control };
};

TEST_F (PatternEditingTest, TheNewControlsSitInTheRoomTheLayoutLeftFree)
{
    using R = juce::Rectangle<int>;
    EXPECT_EQ (control.getBounds(), hostSyncLabel.getBounds()) << "between SWING and SAVE";
    EXPECT_EQ (hostSyncLabel.getBounds(), R (690, 8, 150, 28)) << "the readout keeps its place";
    // Child bounds are local to the control, so the control's position is added: a local x of 50
    // plus 690 gives 740.
    EXPECT_EQ (control.patternButton.getBounds() + control.getPosition(), R (740, 8, 48, 28));
    EXPECT_EQ (control.songButton.getBounds() + control.getPosition(), R (792, 8, 46, 28));

    // In the captions, between the hints and the CLEARs.
    EXPECT_EQ (transposeBox.getBounds(), R (1188, 418, 136, 16));
    EXPECT_EQ (synthLengthBox.getBounds(), R (1060, 418, 120, 16));
    EXPECT_EQ (synthPatternLabel.getBounds(), R (1020, 416, 40, 20));
    EXPECT_EQ (drumLengthBox.getBounds(), R (1204, 596, 120, 16));
    EXPECT_EQ (drumPatternLabel.getBounds(), R (1164, 594, 40, 20));

    // The patterns view takes exactly the mixer's and the bass synth's room: the transport bar, UNDO and REDO, the
    // step grids and their captions stay free.
    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (browser.getBounds(), mixerAndSynth);
    // Spans y 64 to 416: the mixer is 64 to 284 and the synth 306 to 416. It ends exactly at the
    // bass caption's top edge.
    EXPECT_EQ (browser.getBounds(), R (6, 64, 1388, 352));
    for (auto* free : keptFree)
        EXPECT_FALSE (browser.getBounds().intersects (free->getBounds())) << free->getBounds().toString();
    EXPECT_LE (browser.getBottom(), bassCaption.getY());

    // Under host sync the readout needs the room: only the name stays, at the right end, clear of the text.
    hostSyncLabel.setText ("HOST SYNC 200.0 BPM", juce::dontSendNotification);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (hostSyncLabel.getFont(), hostSyncLabel.getText(), 0.0f, 0.0f);
    // The label's left border plus the text width, rounded up, gives where the readout's text
    // ends. The compact button must start at or after that point.
    const auto textEnd = 690 + hostSyncLabel.getBorderSize().getLeft()
                         + (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getRight());
    control.setCompact (true);
    EXPECT_FALSE (control.songButton.isVisible());
    // Compact mode puts the single button at the control's right end: x 816 to 840, with 840 being
    // 690 plus 150.
    EXPECT_EQ (control.patternButton.getBounds() + control.getPosition(), R (816, 8, 24, 28));
    EXPECT_LE (textEnd, 816);
}

TEST_F (PatternEditingTest, PickingAPatternShowsItInTheGridsCaptionsAndControl)
{
    // As these expectations show, a slot's name is a letter for number / 8 and a digit for number
    // % 8 + 1. So 0 is A1, 10 is B3, 16 is C1 and 42 is F3.
    EXPECT_EQ (control.patternButton.getButtonText(), "A1");
    EXPECT_EQ (synthPatternLabel.getText(), "A1");

    leftClick (control.patternButton);
    ASSERT_TRUE (browser.isVisible());
    EXPECT_TRUE (control.patternButton.getToggleState());

    // Pattern 10 (B3) has a plain kick on step 3 and a synth length of 12 with transpose -5.
    bank().drumPatterns[10].steps[0][2].active = true;
    bank().synthPatterns[10].length = 12;
    bank().synthPatterns[10].transpose = -5;
    bank().drumPatterns[10].length = 6;
    clickSlot (10);

    EXPECT_EQ (player().getSelectedPattern(), 10);
    EXPECT_EQ (sequencerPanel.getPatternNumber(), 10);
    EXPECT_EQ (drumPanel.getPatternNumber(), 10);
    EXPECT_EQ (control.patternButton.getButtonText(), "B3");
    EXPECT_EQ (drumPatternLabel.getText(), "B3");
    EXPECT_TRUE (drumCell (0, 2).getToggleState());
    EXPECT_FALSE (drumCell (0, 0).getToggleState()) << "the demo's kick belongs to A1";
    EXPECT_EQ (synthLengthBox.getValue(), 12);
    EXPECT_EQ (transposeBox.slider.getTextFromValue (transposeBox.slider.getValue()), "-5");
    EXPECT_EQ (drumLengthBox.getValue(), 6);
    // The kick set above marks the drum half. Length and transpose alone do not mark the synth
    // half.
    EXPECT_TRUE (browser.grid.getSlot (10).drums);
    EXPECT_FALSE (browser.grid.getSlot (10).synth);
    EXPECT_TRUE (browser.grid.getSlot (0).synth && browser.grid.getSlot (0).drums);

    // Edits and the CLEARs go to B3 and leave A1 alone.
    leftClick (drumCell (4, 7));
    EXPECT_TRUE (bank().drumPatterns[10].steps[4][7].active);
    EXPECT_FALSE (bank().drumPatterns[0].steps[4][7].active);
    bank().synthPatterns[10].steps[1].gate = true;
    sequencerPanel.refresh();
    leftClick (clearSynthButton);
    leftClick (clearDrumButton);
    EXPECT_FALSE (bank().synthPatterns[10].steps[1].gate);
    EXPECT_FALSE (bank().drumPatterns[10].steps[0][2].active);
    EXPECT_TRUE (bank().synthPatterns[0].steps[0].gate) << "A1 keeps its bass line";
    EXPECT_TRUE (bank().drumPatterns[0].steps[0][0].active) << "and its kick";

    // Escape or the control closes the view again.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser.isVisible());
    // A second Escape returns false because nothing is open to close.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (PatternEditingTest, LengthAndTransposeAreEditedInTheCaptionsAndShortPatternsFadeTheirLastSteps)
{
    // sendNotificationSync writes the bank at once, so the checks that follow need no tick.
    synthLengthBox.slider.setValue (12.0, juce::sendNotificationSync);
    transposeBox.slider.setValue (3.0, juce::sendNotificationSync);
    drumLengthBox.slider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ ((int) bank().synthPatterns[0].length, 12);
    EXPECT_EQ ((int) bank().synthPatterns[0].transpose, 3);
    EXPECT_EQ ((int) bank().drumPatterns[0].length, 5);
    EXPECT_EQ (transposeBox.slider.getTextFromValue (transposeBox.slider.getValue()), "+3");

    // Steps past the length fade back; the ones inside stay whole.
    for (int step : { 0, 11, 12, 15 })
    {
        // Four captions come first, then seven children per step, and the gate is the fifth of
        // them. Step 11 reads child 85.
        const auto* gate = sequencerPanel.getChildComponent (4 + 7 * step + 4);
        EXPECT_EQ (gate->getAlpha() < 1.0f, step >= 12) << "bass step " << step + 1;
        EXPECT_EQ (drumCell (3, step).getAlpha() < 1.0f, step >= 5) << "drum step " << step + 1;
    }

    // The playhead stands on the step that plays: global step 14 is step 2 of the 12-step bass line (14 mod 12) and
    // step 4 of the 5-step drums (14 mod 5).
    clock().requestStart();
    playUntilGlobalStep (14);
    // Steps come in groups of four, with a 12-pixel gap and a 56-pixel left margin. With 80-pixel
    // cells, step 2 is at 216 and step 14 at 160 + 332 * 3 + 56 = 1212.
    const auto columnX = [] (int step, int cell) { return cell * (step % 4) + (4 * cell + 12) * (step / 4) + 56; };
    const auto bass = snapshot (sequencerPanel);
    EXPECT_TRUE (isPlayheadYellow (bass.getPixelAt (columnX (2, 80), 100)));
    EXPECT_FALSE (isPlayheadYellow (bass.getPixelAt (columnX (14, 80), 100)));
    const auto drums = snapshot (drumPanel);
    EXPECT_TRUE (isPlayheadYellow (drums.getPixelAt (columnX (4, 77), 100)));
    EXPECT_FALSE (isPlayheadYellow (drums.getPixelAt (columnX (14, 77), 100)));
}

TEST_F (PatternEditingTest, AChoiceWhilePlayingWaitsForTheBarLineAndShowsAsPending)
{
    leftClick (control.patternButton);
    clock().requestStart();
    // Three blocks start the clock but stay well inside the first bar, so A1 is still playing.
    play (3);
    EXPECT_EQ (player().getPlayingPattern(), 0);

    clickSlot (5);
    e.timerCallback();
    EXPECT_EQ (control.patternButton.getButtonText(), "A6");
    // A pending choice is shown in the playhead colour; after the switch it returns to the synth
    // accent.
    EXPECT_EQ (control.patternButton.findColour (juce::TextButton::textColourOffId), Palette::playhead);
    EXPECT_EQ (browser.statusLabel.getText(), "Playing A1  -  A6 from the next bar line");
    EXPECT_EQ (browser.grid.getPlaying(), 0);

    // The bass grid shows A6 with a faint playhead until A6 plays.
    const auto faint = snapshot (sequencerPanel);
    // Counts every strong playhead pixel in the bass grid. None may appear while the shown pattern
    // is not the one playing.
    int strongYellow = 0;
    for (int y = 0; y < faint.getHeight(); ++y)
        for (int x = 0; x < faint.getWidth(); ++x)
            strongYellow += isPlayheadYellow (faint.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_EQ (strongYellow, 0) << "no full frame on a pattern that does not play";

    // Global step 16 starts the second bar; the pending A6 takes over there.
    playUntilGlobalStep (16);
    EXPECT_EQ (player().getPlayingPattern(), 5);
    EXPECT_EQ (control.patternButton.findColour (juce::TextButton::textColourOffId), Palette::synthAccent);
    EXPECT_EQ (browser.statusLabel.getText(), "Playing A6");

    // The SONG switch waits for the bar line as well.
    leftClick (control.songButton);
    e.timerCallback();
    EXPECT_TRUE (control.songButton.getToggleState());
    EXPECT_EQ (control.songButton.findColour (juce::TextButton::textColourOffId), Palette::playhead);
    EXPECT_EQ (player().getPlayingMode(), PlayMode::Pattern);
    // The SONG switch waits for the next bar line, at global step 32.
    playUntilGlobalStep (32);
    EXPECT_EQ (player().getPlayingMode(), PlayMode::Song);
    EXPECT_EQ (browser.statusLabel.getText(), "Playing bar 1 of 1: A1");
}

TEST_F (PatternEditingTest, TheWindowFollowsTheSongAndProgramChanges)
{
    // A three-bar song of patterns 0, 3 and 7, published to the audio side before song mode
    // starts.
    bank().setChain ({ 0, 3, 7 });
    processor().getEngine().publishPatterns();
    player().setMode (PlayMode::Song);
    leftClick (control.patternButton);
    clock().requestStart();

    play();
    EXPECT_EQ (drumPanel.getPatternNumber(), 0);
    // Step 16 begins bar 2, whose index is 1 and whose pattern is 3.
    playUntilGlobalStep (16);
    EXPECT_EQ (sequencerPanel.getPatternNumber(), 3) << "bar 2 of the song shows its pattern";
    EXPECT_EQ (browser.strip.getPlayingBar(), 1);
    playUntilGlobalStep (32);
    EXPECT_EQ (drumPanel.getPatternNumber(), 7);
    EXPECT_EQ (control.patternButton.getButtonText(), "A8");

    // Not following, the window keeps its pattern.
    leftClick (browser.followButton);
    EXPECT_FALSE (browser.followButton.getToggleState());
    // Step 48 wraps the song back to pattern 0. With follow off, the window stays on 7.
    playUntilGlobalStep (48);
    EXPECT_EQ (player().getPlayingPattern(), 0);
    EXPECT_EQ (drumPanel.getPatternNumber(), 7);

    // A MIDI program change selects like a click in the grid.
    juce::MidiBuffer midi;
    // Program 42 on channel 4 selects pattern 42, named F3.
    midi.addEvent (juce::MidiMessage::programChange (4, 42), 0);
    play (1, midi);
    EXPECT_EQ (sequencerPanel.getPatternNumber(), 42);
    EXPECT_EQ (control.patternButton.getButtonText(), "F3");
}

TEST_F (PatternEditingTest, TheSongEditorEditsBarsAtItsCursor)
{
    leftClick (control.patternButton);
    auto& strip = browser.strip;
    EXPECT_EQ (strip.getNumBars(), 1);
    EXPECT_EQ (browser.songLengthLabel.getText(), "1 bar  -  0:02.0");
    // The only bar cannot be deleted.
    EXPECT_FALSE (browser.deleteBarButton.isEnabled()) << "the last bar stays";

    clickSlot (1);
    leftClick (browser.appendBarButton);   // A1 A2, cursor on 2
    leftClick (browser.duplicateBarButton); // A1 A2 A2, cursor on 3
    clickSlot (9);
    leftClick (browser.insertBarButton);    // A1 A2 B2 A2, cursor on 3
    EXPECT_EQ (bank().getChainLength(), 4);
    EXPECT_EQ (browser.getCursor(), 2);
    clickSlot (12);
    leftClick (browser.setBarButton);       // A1 A2 B5 A2
    leftClick (browser.deleteBarButton);    // A1 A2 A2, cursor on 3
    // A SongModel over the bank and player reads the chain as a list of pattern numbers.
    EXPECT_EQ (SongModel (bank(), player()).getSong(), (std::vector<int> { 0, 1, 1 }));
    // Only the last delete comes back, so each song edit is a single undo step.
    EXPECT_TRUE (e.getHistory().undo()) << "a song edit is one undo step";
    EXPECT_EQ (SongModel (bank(), player()).getSong(), (std::vector<int> { 0, 1, 12, 1 }));
    EXPECT_TRUE (e.getHistory().redo());
    EXPECT_EQ (strip.getCursor(), 2);
    // At 120 BPM, with a bar taking 2 seconds in this label, 3 bars read as 0:06.0.
    EXPECT_EQ (browser.songLengthLabel.getText(), "3 bars  -  0:06.0");

    // A click on a bar moves the cursor there and shows its pattern.
    const auto centre = strip.barBounds (0).getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    strip.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                       juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                       0.0f, 0.0f, 0.0f, 0.0f, &strip, &strip, now, centre, now, 1, false));
    EXPECT_EQ (strip.getCursor(), 0);
    EXPECT_EQ (sequencerPanel.getPatternNumber(), 0);

    // The length in time follows the tempo: 3 bars at 90 BPM are 8 seconds.
    fixture.setParameter (fixture.params.bpm, 90.0f);
    // A block and tick so the label takes in the new tempo.
    play();
    EXPECT_EQ (browser.songLengthLabel.getText(), "3 bars  -  0:08.0");
    // At 60 BPM a bar takes 4 seconds, so 256 bars are 1024 seconds, shown as 17:04.0.
    EXPECT_EQ (PatternBrowser::songLengthText (256, 60.0), "256 bars  -  17:04.0");

    // Playing the song marks its bar.
    leftClick (browser.songModeButton);
    clock().requestStart();
    playUntilGlobalStep (16);
    EXPECT_EQ (strip.getPlayingBar(), 1);
}

TEST_F (PatternEditingTest, CopyPasteClearAndDuplicateFromTheViewAndTheKeyboard)
{
    // commandModifier stands for Ctrl on Windows and Linux, and for Cmd on macOS.
    const juce::KeyPress copy ('c', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress paste ('v', juce::ModifierKeys::commandModifier, 0);

    // Ctrl+C on A1, Ctrl+V on C1: the demo in both.
    EXPECT_TRUE (e.keyPressed (copy));
    leftClick (control.patternButton);
    clickSlot (16);
    EXPECT_TRUE (e.keyPressed (paste));
    EXPECT_TRUE (bank().synthPatterns[16].steps[0].gate && bank().drumPatterns[16].steps[0][0].active);
    EXPECT_TRUE (drumCell (0, 0).getToggleState()) << "the grid shows what was pasted";

    // Drums only: clear keeps the bass line.
    leftClick (browser.drumsButton);
    leftClick (browser.clearButton);
    EXPECT_FALSE (bank().drumPatterns[16].steps[0][0].active);
    EXPECT_TRUE (bank().synthPatterns[16].steps[0].gate);
    EXPECT_FALSE (drumCell (0, 0).getToggleState());

    // Copy to the next empty slot (both halves) selects the copy: C2.
    leftClick (browser.bothButton);
    leftClick (browser.duplicateButton);
    // Slot 17, named C2, is the first empty slot after C1.
    EXPECT_EQ (player().getSelectedPattern(), 17);
    EXPECT_TRUE (bank().synthPatterns[17].steps[0].gate);
    EXPECT_EQ (control.patternButton.getButtonText(), "C2");

    // Each is one undo step: the copy goes, then the drums come back to C1.
    EXPECT_TRUE (e.getHistory().undo());
    EXPECT_FALSE (bank().synthPatterns[17].steps[0].gate);
    EXPECT_TRUE (e.getHistory().undo());
    EXPECT_TRUE (bank().drumPatterns[16].steps[0][0].active);
}

TEST_F (PatternEditingTest, SeveralBarsAreSelectedCopiedMovedDeletedAndLoopedEachAsOneUndoStep)
{
    leftClick (control.patternButton);
    auto& strip = browser.strip;
    SongModel (bank(), player()).setSong ({ 0, 1, 2, 3, 4 });
    const auto song = [this] { return SongModel (bank(), player()).getSong(); };
    using V = std::vector<int>;

    // A click on bar 2, Shift+click on bar 4: bars 2 to 4 (1..3 from 0) are selected.
    const auto click = [&] (int bar, juce::ModifierKeys mods)
    {
        const auto at = strip.barBounds (bar).getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        strip.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                           juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &strip,
                                           &strip, now, at, now, 1, false));
    };
    // One block and tick before the strip is clicked.
    play();
    click (1, juce::ModifierKeys::leftButtonModifier);
    click (3, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    // Bars 1 to 3, counted from 0, are selected: the selection starts at 1 and is 3 bars long.
    EXPECT_EQ (strip.getSelectionStart(), 1);
    EXPECT_EQ (strip.getSelectionLength(), 3);

    // One edit with the song expected after it. The loop below records the song before each edit
    // so the undos can be checked against it.
    struct Step
    {
        const char* what;
        std::function<void()> edit;
        V after;
    };
    const Step steps[] {
        { "copy, paste before the cursor bar (4)", [&] { leftClick (browser.copyBarsButton); leftClick (browser.pasteBarsButton); },
          V { 0, 1, 2, 1, 2, 3, 3, 4 } },
        { "move the pasted bars one later", [&] { leftClick (browser.moveLaterButton); }, V { 0, 1, 2, 3, 1, 2, 3, 4 } },
        { "delete them", [&] { leftClick (browser.deleteBarButton); }, V { 0, 1, 2, 3, 4 } },
        { "set bars 1 and 2 to the selected pattern", [&] { browser.selectBars (0, 1); leftClick (browser.setBarButton); },
          V { 3, 3, 2, 3, 4 } },
        { "duplicate them", [&] { leftClick (browser.duplicateBarButton); }, V { 3, 3, 3, 3, 2, 3, 4 } },
    };

    // Each undo, taken newest first, must restore exactly the song recorded before that edit. This
    // proves every edit is a single undo step.
    std::vector<V> before;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        before.push_back (song());
        step.edit();
        EXPECT_EQ (song(), step.after);
    }
    for (auto it = before.rbegin(); it != before.rend(); ++it)
    {
        ASSERT_TRUE (e.getHistory().undo());
        EXPECT_EQ (song(), *it);
    }

    // LOOP on the selection, again to stop; both are undo steps.
    browser.selectBars (1, 2);
    leftClick (browser.loopButton);
    EXPECT_EQ (player().getLoop(), (SongPlayer::Loop { 1, 2 }));
    EXPECT_TRUE (browser.loopButton.getToggleState());
    leftClick (browser.loopButton);
    EXPECT_FALSE (player().getLoop().isOn());
    // Undo brings back the loop that LOOP turned off, and a second undo removes it again.
    ASSERT_TRUE (e.getHistory().undo());
    EXPECT_EQ (player().getLoop(), (SongPlayer::Loop { 1, 2 }));
    ASSERT_TRUE (e.getHistory().undo());
    EXPECT_FALSE (player().getLoop().isOn());
}

TEST_F (PatternEditingTest, APatternsNameShowsInTheGridAndTheSongAndIsUndoable)
{
    leftClick (control.patternButton);
    SongModel (bank(), player()).setSong ({ 0, 2, 2 });
    clickSlot (2);

    // Spaces and the tab are stripped, inner ones too, to give Breakdown. onReturnKey is called
    // directly to commit the name.
    browser.nameEditor.setText ("  Break\tdown ", false);
    browser.nameEditor.onReturnKey();
    EXPECT_EQ (processor().getEngine().getPatternNames().get (2), "Breakdown");
    EXPECT_EQ (browser.grid.getSlot (2).name, "Breakdown");
    EXPECT_EQ (browser.nameEditor.getText(), "Breakdown");
    // Where the pattern is picked, in the transport bar too.
    EXPECT_EQ (control.patternButton.getButtonText(), "A3");
    EXPECT_EQ (control.patternButton.userName, "Breakdown");
    EXPECT_TRUE (control.patternButton.getTooltip().startsWith ("Pattern A3 Breakdown "));

    ASSERT_TRUE (e.getHistory().undo());
    EXPECT_EQ (processor().getEngine().getPatternNames().get (2), "");
    // Updates the view at 120 BPM so the slot and name box show the undone name; the tick after it
    // does the same for the transport bar.
    browser.update (120.0);
    EXPECT_EQ (browser.grid.getSlot (2).name, "");
    EXPECT_EQ (browser.nameEditor.getText(), "");
    e.timerCallback();
    EXPECT_EQ (control.patternButton.userName, "");
    ASSERT_TRUE (e.getHistory().redo());
    EXPECT_EQ (processor().getEngine().getPatternNames().get (2), "Breakdown");

    // Picking another pattern shows its own (empty) name.
    clickSlot (0);
    EXPECT_EQ (browser.nameEditor.getText(), "");
}

TEST_F (PatternEditingTest, PlayStartsTheSongAtTheCursorBar)
{
    leftClick (control.patternButton);
    SongModel (bank(), player()).setSong ({ 5, 6, 7, 8 });
    processor().getEngine().publishPatterns();
    leftClick (browser.songModeButton);
    // The cursor is bar index 2, shown to the user as bar 3.
    browser.selectBars (2, 2);
    EXPECT_TRUE (browser.statusLabel.getText().startsWith ("Stopped: PLAY starts the song at bar 3"));

    clock().requestStart();
    play();
    // Starting in song mode begins at the cursor bar, playing pattern 7, and moves on to pattern 8
    // at the next bar line.
    EXPECT_EQ (player().getPlayingSongBar(), 2);
    EXPECT_EQ (player().getPlayingPattern(), 7);
    playUntilGlobalStep (16);
    EXPECT_EQ (player().getPlayingPattern(), 8);
}
