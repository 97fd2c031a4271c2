/*
 * Tests a sequencer panel built over a clock and a pattern bank that holds the demo patterns,
 * checking its pixel layout, texts and colours, how the octave buttons, pitch slider and typed
 * note names write into the first synth pattern, the gate, accent and slide flags, refresh,
 * clearing and the playhead frame. The fixture finds each control by the order the panel adds its
 * children in, so every test depends on that order staying put. The panel does not poll the bank,
 * so tests that write a step directly call refresh() before reading the controls back.
 */
#include "sequencer/DemoPatterns.h"
#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"
#include "support/ComponentTesting.h"
#include "support/JuceStringPrinting.h"
#include "ui/Palette.h"
#include "ui/SequencerPanel.h"

#include <gtest/gtest.h>

namespace
{
// One step column, found by the order the panel adds its children in: four row captions, then per step the
// label, "+", "-", slider, gate, accent and slide.
struct StepControls
{
    // A member is null when the child at its index is not of the expected type; controls() reports
    // this per step.
    juce::Label* label;
    juce::TextButton* up;
    juce::TextButton* down;
    juce::Slider* slider;
    juce::TextButton* gate;
    juce::TextButton* accent;
    juce::TextButton* slide;
};

// The panel is declared after the clock and bank it is built from, so it is destroyed before them.
struct SequencerPanelFixture : ::testing::Test
{
    SequencerPanelFixture()
    {
        // The demo is loaded before the panel exists, which is what
        // DemoPatternIsShownAtConstruction relies on.
        loadDemoPatterns (bank);
        panel = std::make_unique<SequencerPanel> (clock, bank);
        // Every pixel value in the layout and playhead tests follows from this 1388 by 156 size.
        panel->setBounds (0, 0, 1388, 156); // the size the editor gives it
    }

    // Captions are children 0 to 3; the reference dynamic_cast throws std::bad_cast if the child
    // there is not a Label.
    juce::Label& caption (int row) { return dynamic_cast<juce::Label&> (*panel->getChildComponent (row)); }

    StepControls controls (int step)
    {
        // Child index is 4 + 7 * step + k; for example, step 4's slider (k = 3) is child 4 + 28 +
        // 3 = 35.
        const auto at = [&] (int k) { return panel->getChildComponent (4 + 7 * step + k); };
        StepControls c { dynamic_cast<juce::Label*> (at (0)),      dynamic_cast<juce::TextButton*> (at (1)),
                         dynamic_cast<juce::TextButton*> (at (2)), dynamic_cast<juce::Slider*> (at (3)),
                         dynamic_cast<juce::TextButton*> (at (4)), dynamic_cast<juce::TextButton*> (at (5)),
                         dynamic_cast<juce::TextButton*> (at (6)) };
        EXPECT_TRUE (c.label && c.up && c.down && c.slider && c.gate && c.accent && c.slide) << "step " << step;
        return c;
    }

    // Writes here bypass the panel, so a test must call refresh() before checking what the
    // controls show.
    SynthStep& step (int i) { return bank.synthPatterns[0].steps[(size_t) i]; }

    // Runs the clock at its default 120 BPM until it starts the given step.
    void playUntilStep (int wanted)
    {
        clock.prepare (44100.0);
        clock.requestStart();
        // The loop is capped at 1000 blocks of 512 samples so that a clock that never reaches the
        // step cannot hang the test.
        for (int block = 0; block < 1000 && clock.getCurrentStep() != wanted; ++block)
            clock.process (512, TransportInfo {});
        ASSERT_EQ (clock.getCurrentStep(), wanted);
    }

    SequencerClock clock;
    PatternBank bank;
    std::unique_ptr<SequencerPanel> panel;
};
} // namespace

TEST_F (SequencerPanelFixture, ControlsSitWhereTheDesignSizePutsThem)
{
    // cell = (1388 - 100) / 16 = 80, group stride 4 * 80 + 12 = 332, note slider height 156 - 98 = 58.
    using R = juce::Rectangle<int>;
    EXPECT_EQ (caption (0).getBounds(), R (0, 0, 50, 88));
    EXPECT_EQ (caption (1).getBounds(), R (0, 90, 50, 20));
    EXPECT_EQ (caption (2).getBounds(), R (0, 112, 50, 20));
    EXPECT_EQ (caption (3).getBounds(), R (0, 134, 50, 20));

    for (const int i : { 0, 4 })
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        const auto c = controls (i);
        // Step 4 opens the second group of four, one stride of 4 * 80 + 12 = 332 to the right of
        // step 0.
        const int dx = i == 4 ? 332 : 0;
        EXPECT_EQ (c.label->getBounds(), R (56 + dx, 0, 80, 14));
        // The down and up buttons split the 76-pixel width of the flag buttons below them: 58 to
        // 96, then 96 to 134.
        EXPECT_EQ (c.down->getBounds(), R (58 + dx, 14, 38, 16));
        EXPECT_EQ (c.up->getBounds(), R (96 + dx, 14, 38, 16));
        EXPECT_EQ (c.slider->getBounds(), R (59 + dx, 30, 74, 58));
        EXPECT_EQ (c.gate->getBounds(), R (58 + dx, 90, 76, 20));
        EXPECT_EQ (c.accent->getBounds(), R (58 + dx, 112, 76, 20));
        EXPECT_EQ (c.slide->getBounds(), R (58 + dx, 134, 76, 20));
    }

    // The group boxes are 326 wide at x = 53, 385, 717 and 1049; row 100 crosses them beside the gate buttons.
    const auto image = snapshot (*panel);
    for (const int x : { 53, 385, 717, 1049 })
    {
        SCOPED_TRACE ("box at " + std::to_string (x));
        // Checking x and x + 325 inside the box and x - 1 and x + 326 outside it pins each box to
        // exactly 326 pixels; the starts are one stride apart (385 - 53 = 332).
        EXPECT_EQ (image.getPixelAt (x, 100), Palette::panel);
        EXPECT_EQ (image.getPixelAt (x + 325, 100), Palette::panel);
        EXPECT_NE (image.getPixelAt (x - 1, 100), Palette::panel);
        EXPECT_NE (image.getPixelAt (x + 326, 100), Palette::panel);
    }
}

TEST_F (SequencerPanelFixture, ControlsCarryTheirTextsTooltipsAndColours)
{
    EXPECT_EQ (caption (0).getText(), "NOTE");
    EXPECT_EQ (caption (1).getText(), "GATE");
    EXPECT_EQ (caption (2).getText(), "ACCENT");
    EXPECT_EQ (caption (3).getText(), "SLIDE");

    // Every one of the 16 columns is checked, not just a sample.
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        const auto c = controls (i);
        EXPECT_EQ (c.up->getButtonText(), "+");
        EXPECT_EQ (c.up->getTooltip(), "Octave up");
        EXPECT_EQ (c.down->getButtonText(), "-");
        EXPECT_EQ (c.down->getTooltip(), "Octave down");
        EXPECT_EQ (c.gate->getButtonText(), juce::String (i + 1));
        EXPECT_EQ (c.accent->getButtonText(), "A");
        EXPECT_EQ (c.slide->getButtonText(), "S");
        EXPECT_EQ (c.label->findColour (juce::Label::textColourId), Palette::synthAccent);
        EXPECT_EQ (c.slider->getMinimum(), 0.0);
        EXPECT_EQ (c.slider->getMaximum(), 127.0) << "every note, not one octave";

        EXPECT_EQ (c.gate->findColour (juce::TextButton::buttonOnColourId), Palette::stepOn);
        EXPECT_EQ (c.accent->findColour (juce::TextButton::buttonOnColourId), Palette::drumAccent);
        EXPECT_EQ (c.slide->findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff00c468));
        for (auto* b : { c.gate, c.accent, c.slide })
            EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), Palette::stepOff);
    }
}

TEST_F (SequencerPanelFixture, OctaveButtonsMoveByTwelveOnlyInsideTheMidiRange)
{
    struct Case
    {
        int note;
        bool up;
        int expectedNote;
        const char* expectedLabel;
    };
    // Octaves follow note / 12 - 1, so 48 is C3 and 0 is C-1; 116 + 12 = 128 is refused, leaving
    // 116 (G#8), while 115 + 12 = 127 is allowed.
    const Case cases[] = {
        { 36, true, 48, "C3" },     { 36, false, 24, "C1" },
        { 115, true, 127, "G9" },   { 116, true, 116, "G#8" }, // 128 would leave the range: nothing changes
        { 12, false, 0, "C-1" },    { 11, false, 11, "B-1" },  // -1 would leave the range
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + (c.up ? " up" : " down"));
        step (7).note = c.note;
        // The note was written straight into the bank, so the panel is refreshed before it is
        // clicked.
        panel->refresh();
        const auto controls7 = controls (7);

        leftClick (c.up ? *controls7.up : *controls7.down);

        EXPECT_EQ (step (7).note, c.expectedNote);
        EXPECT_EQ (controls7.label->getText(), c.expectedLabel);
        EXPECT_DOUBLE_EQ (controls7.slider->getValue(), c.expectedNote) << "the slider follows across octaves";
    }
}

TEST_F (SequencerPanelFixture, PitchSliderReachesEveryNoteAndShowsItsOctave)
{
    struct Case
    {
        int note;
        double sliderValue;
        int expectedNote;
        const char* expectedLabel;
    };
    // The slider spans 0 to 127, so a single set can move a note across octaves in either
    // direction, as in 45 to 33.
    const Case cases[] = {
        { 38, 47, 47, "B2" },  // within the octave
        { 45, 33, 33, "A1" },  // a drag leaves the octave
        { 33, 52, 52, "E3" },  // and goes up over it
        { 120, 127, 127, "G9" },
        { 5, 0, 0, "C-1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " to " + juce::String (c.sliderValue));
        step (2).note = c.note;
        panel->refresh();

        controls (2).slider->setValue (c.sliderValue, juce::sendNotificationSync);

        EXPECT_EQ (step (2).note, c.expectedNote);
        EXPECT_EQ (controls (2).label->getText(), c.expectedLabel);
    }

    // A1 sits below A2, and C2 between them.
    auto& slider = *controls (2).slider;
    // A lower note gets a larger position, which is what "below" means in the comment above.
    EXPECT_GT (slider.getPositionOfValue (33), slider.getPositionOfValue (36));
    EXPECT_GT (slider.getPositionOfValue (36), slider.getPositionOfValue (45));
}

TEST_F (SequencerPanelFixture, NoteNamesShowWhereTheNotesSoundAndTakeATypedName)
{
    // Names show the sounding note, stored note plus transpose, so stored 33 with -5 sounds as 28,
    // which is E1.
    bank.synthPatterns[0].transpose = -5;
    step (0).note = 33; // A1, sounding E1
    panel->refresh();
    auto& label = *controls (0).label;
    EXPECT_EQ (label.getText(), "E1");

    struct Case { const char* typed; int storedNote; const char* shown; };
    // Typing A#2 (46) stores 46 + 5 = 51; bb1 is read as A#1 (34) and stored as 39; a bare "c"
    // keeps the octave shown, giving C1 (24) and stored 29; "X9" is not a note and leaves 29
    // unchanged.
    const Case cases[] = {
        { "A#2", 51, "A#2" }, // typed as it sounds: stored 5 semitones higher
        { "bb1", 39, "A#1" },
        { "c", 29, "C1" },    // no octave: the octave it had
        { "X9", 29, "C1" },   // no note: nothing changes
        { "C-1", 5, "C-1" },  // sounds at 0; stored at the transpose's distance
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        label.setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (step (0).note, c.storedNote);
        EXPECT_EQ (label.getText(), c.shown);
        // The slider follows the stored note rather than the sounding one, for example 51 after
        // A#2.
        EXPECT_DOUBLE_EQ (controls (0).slider->getValue(), step (0).note);
    }
}

TEST_F (SequencerPanelFixture, GateAccentAndSlideButtonsWriteIndependentFlags)
{
    // All flags start cleared, so each click below is a clean toggle from off.
    panel->clearPattern();
    const auto c = controls (9);

    leftClick (*c.gate);
    leftClick (*c.slide);
    EXPECT_TRUE (step (9).gate);
    EXPECT_FALSE (step (9).accent);
    EXPECT_TRUE (step (9).slide);

    // A second click turns gate off again, while the slide set earlier stays on, showing that each
    // button toggles only its own flag.
    leftClick (*c.gate);
    leftClick (*c.accent);
    EXPECT_FALSE (step (9).gate);
    EXPECT_TRUE (step (9).accent);
    EXPECT_TRUE (step (9).slide);
    // The button toggle states must agree with the flags written into the step.
    EXPECT_FALSE (c.gate->getToggleState());
    EXPECT_TRUE (c.accent->getToggleState());

    EXPECT_FALSE (step (8).gate || step (8).accent || step (8).slide) << "neighbours are untouched";
    EXPECT_FALSE (step (10).gate || step (10).accent || step (10).slide);
}

TEST_F (SequencerPanelFixture, RefreshShowsWhatTheBankHoldsNow)
{
    // The demo bass line is on show; a load replaces it underneath without telling the panel.
    bank.resetAll();
    step (0).note = 61;
    step (0).slide = true;
    step (15).note = 0;
    step (15).gate = true;

    // The text and accent state still come from the demo, because the bank was changed without a
    // refresh.
    EXPECT_EQ (controls (0).label->getText(), "C2") << "the panel does not poll the bank";
    EXPECT_TRUE (controls (0).accent->getToggleState());

    panel->refresh();

    struct Expected
    {
        int step;
        const char* label;
        int note;
        bool gate, accent, slide;
    };
    // Step 4 is untouched since resetAll and so shows its reset state: 36 (C2) with every flag
    // off; 61 names as C#4.
    const Expected expected[] = {
        { 0, "C#4", 61, false, false, true },
        { 4, "C2", 36, false, false, false },
        { 15, "C-1", 0, true, false, false },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE ("step " + std::to_string (e.step));
        const auto c = controls (e.step);
        EXPECT_EQ (c.label->getText(), e.label);
        EXPECT_DOUBLE_EQ (c.slider->getValue(), e.note);
        EXPECT_EQ (c.gate->getToggleState(), e.gate);
        EXPECT_EQ (c.accent->getToggleState(), e.accent);
        EXPECT_EQ (c.slide->getToggleState(), e.slide);
    }
}

TEST_F (SequencerPanelFixture, DemoPatternIsShownAtConstruction)
{
    // Step 0 of the demo is C2 with gate and accent; step 13 is A#2 sliding.
    EXPECT_EQ (controls (0).label->getText(), "C2");
    EXPECT_TRUE (controls (0).gate->getToggleState());
    EXPECT_TRUE (controls (0).accent->getToggleState());
    EXPECT_FALSE (controls (0).slide->getToggleState());
    EXPECT_EQ (controls (13).label->getText(), "A#2");
    // A#2 is note 46 (46 / 12 - 1 = 2, remainder 10).
    EXPECT_DOUBLE_EQ (controls (13).slider->getValue(), 46.0);
    EXPECT_TRUE (controls (13).slide->getToggleState());
}

TEST_F (SequencerPanelFixture, ClearRestsEveryStepButKeepsTheNotes)
{
    // Notes and their labels are recorded first so that clearPattern can be shown to leave both
    // untouched.
    int notesBefore[16];
    juce::String labelsBefore[16];
    for (int i = 0; i < 16; ++i)
    {
        notesBefore[i] = step (i).note;
        labelsBefore[i] = controls (i).label->getText();
    }

    panel->clearPattern();

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE ("step " + std::to_string (i));
        const auto c = controls (i);
        EXPECT_EQ (step (i).note, notesBefore[i]);
        EXPECT_EQ (c.label->getText(), labelsBefore[i]);
        EXPECT_FALSE (step (i).gate || step (i).accent || step (i).slide);
        EXPECT_FALSE (c.gate->getToggleState() || c.accent->getToggleState() || c.slide->getToggleState());
    }
}

TEST_F (SequencerPanelFixture, PlayheadFramesThePlayingColumnOnly)
{
    // Counts playhead-coloured pixels in the columns from x0 up to x1, over the image's full
    // height.
    const auto countYellow = [] (const juce::Image& image, int x0, int x1)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                n += isPlayheadYellow (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };

    const auto stopped = snapshot (*panel);
    EXPECT_EQ (countYellow (stopped, 0, stopped.getWidth()), 0) << "no frame while the clock is stopped";

    // playUntilStep asserts internally that the clock reached step 5 before the snapshot is taken.
    playUntilStep (5);
    const auto playing = snapshot (*panel);

    // Step 5: x = 80 * 1 + 332 * 1 + 56.5 = 468.5, 79 wide: the 1.5-pixel outline covers columns 468 and 547 whole.
    EXPECT_TRUE (isPlayheadYellow (playing.getPixelAt (468, 100)));
    EXPECT_TRUE (isPlayheadYellow (playing.getPixelAt (547, 100)));
    EXPECT_GT (countYellow (playing, 467, 550), 0);
    // Columns 466 and 549 are left out of both checks, giving the anti-aliased outline one pixel
    // of slack on each side.
    EXPECT_EQ (countYellow (playing, 0, 466) + countYellow (playing, 550, playing.getWidth()), 0);
}
