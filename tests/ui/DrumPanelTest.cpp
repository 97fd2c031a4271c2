/*
 * Tests the drum grid panel by building it over a fresh clock and pattern bank, driving its child
 * labels and buttons with made-up mouse events, and checking both the bank's cells and what the
 * buttons show. The fixture finds children by index, so every accessor relies on the panel adding
 * eighteen children per row in a fixed order. Edits flow from a click into the bank at once, but a
 * change written straight into the bank appears only after refresh(), because the panel does not
 * poll. Drawing checks take a snapshot and compare pixels with palette colours at positions worked
 * out from the 1388 by 229 bounds.
 */
#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"
#include "support/ComponentTesting.h"
#include "support/JuceStringPrinting.h"
#include "ui/DrumPanel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Each test gets a new clock, bank and panel; the panel's TRIG callback appends to triggered, so a
// test can compare the whole sequence of instruments it fired.
struct DrumPanelFixture : ::testing::Test
{
    // The layout numbers asserted in the first test and the pixel positions in the playhead test
    // are all worked out from these bounds.
    DrumPanelFixture() { panel.setBounds (0, 0, 1388, 229); } // the size the editor gives it

    // Children in the order the panel adds them: per row the label, TRIG, then the sixteen cells.
    juce::Label& rowLabel (int row) { return dynamic_cast<juce::Label&> (*panel.getChildComponent (18 * row)); }
    // TRIG is the second child of a row: row 2's TRIG is child 18 * 2 + 1 = 37.
    juce::TextButton& trig (int row)
    {
        return dynamic_cast<juce::TextButton&> (*panel.getChildComponent (18 * row + 1));
    }
    // The sixteen cells follow the label and TRIG: row 3, step 5 is child 18 * 3 + 2 + 5 = 61.
    DrumPanel::StepButton& cellButton (int row, int step)
    {
        return dynamic_cast<DrumPanel::StepButton&> (*panel.getChildComponent (18 * row + 2 + step));
    }

    // Pattern 0 is the one the panel edits until showPattern picks another, so a click on a cell
    // shows up here.
    DrumStep& cell (int row, int step) { return bank.drumPatterns[0].steps[(size_t) row][(size_t) step]; }

    // The panel keeps references to the clock and bank and its callback captures this, so these
    // members are declared, and therefore built, before the panel.
    SequencerClock clock;
    PatternBank bank;
    std::vector<DrumInstrument> triggered;
    // The panel is declared last so it is built after, and destroyed before, everything it refers
    // to.
    DrumPanel panel { clock, bank, [this] (DrumInstrument d) { triggered.push_back (d); } };
};

// Short names for the modifier flags; the cases below combine them with |, such as left | shift.
const auto left = juce::ModifierKeys::leftButtonModifier;
const auto right = juce::ModifierKeys::rightButtonModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto alt = juce::ModifierKeys::altModifier;
} // namespace

// Checks the computed bounds of labels, TRIG buttons and cells, then samples the snapshot at the
// edges of the four group boxes.
TEST_F (DrumPanelFixture, CellsLabelsAndTrigSitWhereTheDesignSizePutsThem)
{
    // cell = (1388 - 150) / 16 = 77, group stride 4 * 77 + 12 = 320, row height 229 / 11 = 20, TRIG at 16 * 77 + 102.
    using R = juce::Rectangle<int>;
    // The first, second and last rows, so an error in the row stride shows up.
    for (const int i : { 0, 1, 10 })
    {
        SCOPED_TRACE ("row " + std::to_string (i));
        EXPECT_EQ (rowLabel (i).getBounds(), R (0, 20 * i, 50, 20));
        // 16 * 77 + 102 = 1334; the button sits one pixel inside its 20-pixel row, hence y + 1 and
        // a height of 18.
        EXPECT_EQ (trig (i).getBounds(), R (1334, 20 * i + 1, 44, 18));

        // Step j starts at 58 + 77 * j + 12 * (j / 4): step 9 gives 58 + 693 + 24 = 775. Each cell
        // is 77 - 4 = 73 wide; steps 3 and 4 sit on either side of a group gap.
        const std::pair<int, int> stepXs[] = { { 0, 58 }, { 3, 289 }, { 4, 378 }, { 9, 775 }, { 15, 1249 } };
        for (const auto& [j, x] : stepXs)
            EXPECT_EQ (cellButton (i, j).getBounds(), R (x, 20 * i + 1, 73, 18)) << "step " << j;
    }

    // Group boxes (53, 0, 314, 220) and on at a stride of 320; the bottom 9 rows of the panel stay empty.
    const auto image = snapshot (panel);
    // The left edges of the four group boxes, 53 + 320 * k.
    for (const int x : { 53, 373, 693, 1013 })
    {
        SCOPED_TRACE ("box at " + std::to_string (x));
        // Columns x and x + 313 lie inside a 314-wide box, x - 1 and x + 314 lie outside it; row
        // 219 is the last inside the box and row 220 the first below it.
        EXPECT_EQ (image.getPixelAt (x, 10), Palette::panel);
        EXPECT_EQ (image.getPixelAt (x + 313, 10), Palette::panel);
        EXPECT_NE (image.getPixelAt (x - 1, 10), Palette::panel);
        EXPECT_NE (image.getPixelAt (x + 314, 10), Palette::panel);
        EXPECT_EQ (image.getPixelAt (x + 100, 219), Palette::panel);
        EXPECT_NE (image.getPixelAt (x + 100, 220), Palette::panel);
    }
}

// Checks each row's name, TRIG text, tooltip and colour, and the cells' tooltip and empty text,
// then the total child count.
TEST_F (DrumPanelFixture, RowsCarryTheirNamesTrigAndTooltips)
{
    const char* names[] = { "KICK",   "SNARE",  "CL HAT", "OP HAT", "CLAP",   "LO TOM",
                            "MID TOM", "HI TOM", "CYMBAL", "RIM",    "COWBELL" };
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (rowLabel (i).getText(), names[i]);
        EXPECT_EQ (trig (i).getButtonText(), "TRIG");
        EXPECT_EQ (trig (i).getTooltip(), "Play this sound");
        EXPECT_EQ (trig (i).findColour (juce::TextButton::buttonColourId), juce::Colour (0xffb64800));
        // Step 6 stands in for every cell of the row; all sixteen are expected to carry the same
        // tooltip.
        EXPECT_EQ (cellButton (i, 6).getTooltip(), "Click: step on/off   Right-click / shift-click: accent   Drag on: paint   "
                                                   "Wheel: level   Ctrl+wheel: roll of 2 to 4 hits");
        EXPECT_EQ (cellButton (i, 6).getButtonText(), "");
    }
    // 11 rows of 18 children: the panel adds no other children, which the index arithmetic in the
    // fixture needs.
    EXPECT_EQ (panel.getNumChildComponents(), 11 * 18);
}

// Runs the click rule on a single cell: a plain click toggles it, while right-click or shift-click
// lights it accented or flips an existing accent.
TEST_F (DrumPanelFixture, ClickEditRuleSwitchesAndAccentsCells)
{
    // One case: the cell's state before the click, the modifiers of the click, and the state
    // expected after it.
    struct Case
    {
        const char* what;
        bool active;
        float level;
        juce::ModifierKeys mods;
        bool expectedActive;
        float expectedLevel;
    };
    // A plain cell has level 0.75 and an accented one 1.0. Accent is read as level above 0.875, so
    // a loaded 0.9 counts as accented and turns plain, and 0.8 counts as plain and turns accented.
    const Case cases[] = {
        { "plain on an off cell lights it plain", false, 0.75f, left, true, 0.75f },
        { "plain on an off cell resets an old accent", false, 1.0f, left, true, 0.75f },
        { "plain on a lit cell switches it off, level kept", true, 1.0f, left, false, 1.0f },
        { "right-click on an off cell lights it accented", false, 0.75f, right, true, 1.0f },
        { "shift-click on an off cell lights it accented", false, 0.75f, left | shift, true, 1.0f },
        { "right-click on an off cell that kept an accent", false, 1.0f, right, true, 1.0f },
        { "right-click on a plain lit cell accents it", true, 0.75f, right, true, 1.0f },
        { "shift-click on an accented cell makes it plain", true, 1.0f, left | shift, true, 0.75f },
        { "a loaded 0.9 counts as accented", true, 0.9f, right, true, 0.75f },
        { "a loaded 0.8 counts as plain", true, 0.8f, right, true, 1.0f },
        { "ctrl-click is a plain click", false, 1.0f, left | ctrl, true, 0.75f },
        { "alt-click is a plain click", true, 1.0f, left | alt, false, 1.0f },
        { "ctrl with the right button is still the accent gesture", true, 0.75f, right | ctrl, true, 1.0f },
    };

    // Each case writes the cell and refreshes before clicking, so the button starts out showing
    // the case's state and earlier cases leave nothing behind.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        cell (3, 5).active = c.active;
        cell (3, 5).level = c.level;
        // A tuning value that no case expects to change, so any write to it by the click is
        // caught.
        cell (3, 5).tuning = 2.0f;
        panel.refresh();

        clickWith (cellButton (3, 5), c.mods);

        EXPECT_EQ (cell (3, 5).active, c.expectedActive);
        EXPECT_FLOAT_EQ (cell (3, 5).level, c.expectedLevel);
        EXPECT_FLOAT_EQ (cell (3, 5).tuning, 2.0f) << "tuning is not the panel's to change";
        EXPECT_EQ (cellButton (3, 5).getToggleState(), c.expectedActive) << "the button shows the new state";
        // The on-colour follows the new level: above 0.875 it is the accent colour, otherwise the
        // ordinary lit colour.
        EXPECT_EQ (cellButton (3, 5).findColour (juce::TextButton::buttonOnColourId),
                   c.expectedLevel > 0.875f ? Palette::drumAccent : Palette::stepOn);
    }
    // The four neighbours of (3, 5) stay off, so a click changes only the cell it lands on.
    EXPECT_FALSE (cell (3, 4).active || cell (3, 6).active || cell (2, 5).active || cell (4, 5).active);
}

// Checks the colour threshold through refresh() rather than through clicks.
TEST_F (DrumPanelFixture, RefreshShowsLevelsAboveSevenEighthsAsAccents)
{
    struct Case
    {
        float level;
        juce::Colour shown;
    };
    // 0.875 itself still shows as plain, so the test pins the comparison as strictly greater than.
    const Case cases[] = { { 0.75f, Palette::stepOn },    { 0.8f, Palette::stepOn }, { 0.875f, Palette::stepOn },
                           { 0.9f, Palette::drumAccent }, { 1.0f, Palette::drumAccent } };

    // Case k goes to row k, step k + 1, so the five cases sit in different cells and cannot
    // overwrite one another.
    for (int k = 0; k < (int) std::size (cases); ++k)
    {
        cell (k, k + 1).active = true;
        cell (k, k + 1).level = cases[k].level;
    }
    // Right after the bank is written and before refresh(), the button still shows the old, unlit
    // state.
    EXPECT_FALSE (cellButton (0, 1).getToggleState()) << "the panel does not poll the bank";

    panel.refresh();

    for (int k = 0; k < (int) std::size (cases); ++k)
    {
        SCOPED_TRACE ("level " + std::to_string (cases[k].level));
        auto& button = cellButton (k, k + 1);
        EXPECT_TRUE (button.getToggleState());
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), cases[k].shown);
    }
}

// Steps 0, 4, 8 and 12, where j % 4 == 0, are drawn lighter when off; the colour is read from the
// buttons of row 7.
TEST_F (DrumPanelFixture, FirstStepOfEachBeatIsALighterGreyWhenOff)
{
    for (int j = 0; j < 16; ++j)
    {
        const auto expected = j % 4 == 0 ? juce::Colour (0xff5b5b69) : juce::Colour (0xff333344);
        EXPECT_EQ (cellButton (7, j).findColour (juce::TextButton::buttonColourId), expected) << "step " << j;
    }
}

// TRIG fires the row's instrument both while stopped and after the clock has started and run one
// block.
TEST_F (DrumPanelFixture, TrigSendsTheRowsInstrumentWhetherPlayingOrNot)
{
    leftClick (trig (0));
    leftClick (trig (9));
    clock.requestStart();
    clock.process (512, TransportInfo {});
    leftClick (trig (10));

    // Rows 0, 9 and 10 are KICK, RIM and COWBELL, in the order they were clicked.
    const std::vector<DrumInstrument> expected { DrumInstrument::Kick, DrumInstrument::Rimshot,
                                                 DrumInstrument::Cowbell };
    EXPECT_EQ (triggered, expected);
    EXPECT_TRUE (bank.drumPatterns[0].steps[9][0].active == false) << "TRIG does not write the pattern";
}

// Builds a panel with an empty callback and clicks row 0's TRIG (child 1); the test passes if the
// click returns without failing.
TEST (DrumPanel, TrigWithoutAFunctionDoesNothing)
{
    SequencerClock clock;
    PatternBank bank;
    DrumPanel panel { clock, bank, {} };
    leftClick (dynamic_cast<juce::TextButton&> (*panel.getChildComponent (1)));
    SUCCEED();
}

// While stopped no pixel is the playhead yellow; once the clock plays step 0, a frame outlines
// column 0 down through every row.
TEST_F (DrumPanelFixture, PlayheadFramesThePlayingColumnOverAllRows)
{
    // An accented cell under column 0, so the frame is checked drawn over a lit cell as well as
    // over empty ones.
    cell (0, 0).active = true;
    cell (0, 0).level = 1.0f;
    panel.refresh();

    // Every pixel of the stopped snapshot is scanned; ASSERT stops the test at the first yellow
    // pixel it meets.
    const auto stopped = snapshot (panel);
    for (int y = 0; y < stopped.getHeight(); ++y)
        for (int x = 0; x < stopped.getWidth(); ++x)
            ASSERT_FALSE (isPlayheadYellow (stopped.getPixelAt (x, y))) << "frame drawn while stopped at " << x << ", " << y;

    // Prepares the clock at 44.1 kHz, starts it and processes one 512-sample block; the ASSERT
    // guards the pixel positions below, which hold only for step 0.
    clock.prepare (44100.0);
    clock.requestStart();
    clock.process (512, TransportInfo {});
    ASSERT_EQ (clock.getCurrentStep(), 0);
    const auto playing = snapshot (panel);

    // Step 0: x = 56.5, 76 wide (outline centred on 56.5 and 132.5), 219 high; the sides are drawn in every row, the bottom edge just above 220.
    for (const int y : { 10, 110, 210 })
    {
        // Columns 56 and 132 carry the two sides of the outline, centred on 56.5 and 132.5; column
        // 300 lies in another step.
        EXPECT_TRUE (isPlayheadYellow (playing.getPixelAt (56, y))) << y;
        EXPECT_TRUE (isPlayheadYellow (playing.getPixelAt (132, y))) << y;
        EXPECT_FALSE (isPlayheadYellow (playing.getPixelAt (300, y))) << y;
    }
    // Row 219 carries the bottom edge of the frame and row 222 lies below it.
    EXPECT_TRUE (isPlayheadYellow (playing.getPixelAt (90, 219)));
    EXPECT_FALSE (isPlayheadYellow (playing.getPixelAt (90, 222)));
}

namespace
{
// Builds a single click at the centre of a component, with the given modifiers and the component
// as both event and originating component.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::ModifierKeys mods)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, centre, now, 1, false);
}

// A press on a row's name, as the panel hears it through its listener on the label.
void pressRowName (DrumPanel& panel, juce::Label& label, juce::ModifierKeys mods)
{
    // The call goes through a Component reference, so it reaches the panel's mouseDown override by
    // virtual dispatch, with an event that names the label as its source.
    static_cast<juce::Component&> (panel).mouseDown (mouseEventOn (label, mods));
}

// Only the vertical delta is set; the reversed, smooth and inertial flags are all false.
void wheel (juce::Component& cell, float deltaY, juce::ModifierKeys mods = {})
{
    cell.mouseWheelMove (mouseEventOn (cell, mods), juce::MouseWheelDetails { 0.0f, deltaY, false, false, false });
}
} // namespace

// A plain press on a row name selects the row and colours its label; a right-click or shift-click
// also switches a row that has a second voice, and clicking again switches it back.
TEST_F (DrumPanelFixture, ClickingANameSelectsItsRowAndSwitchingGivesTheRowItsOtherVoice)
{
    std::vector<int> selected;
    panel.onRowSelected = [&] (int row) { selected.push_back (row); };
    // Row 0 is selected before any press.
    EXPECT_EQ (panel.getSelectedRow(), 0);

    pressRowName (panel, rowLabel (6), left);
    EXPECT_EQ (panel.getSelectedRow(), 6);
    EXPECT_EQ (rowLabel (6).findColour (juce::Label::textColourId), Palette::drumAccent);
    EXPECT_EQ (rowLabel (0).findColour (juce::Label::textColourId), Palette::text);
    EXPECT_FALSE (bank.drumPatterns[0].playsOtherVoice (6)) << "a plain click only selects";

    // Right- or shift-click switches a row that has another voice, back and forth, and selects it.
    struct Case { int row; juce::ModifierKeys mods; const char* shown; DrumInstrument trig; };
    // Rows 5, 6, 7, 9 and 10 have second voices. Row 10 appears twice to show that switching goes
    // both ways, and rows 4 and 0 keep their names because they have no second voice.
    const Case cases[] = {
        { 5, right, "LO CONGA", DrumInstrument::LowConga },  { 6, shift, "MID CONGA", DrumInstrument::MidConga },
        { 7, right, "HI CONGA", DrumInstrument::HighConga }, { 9, right, "CLAVES", DrumInstrument::Claves },
        { 10, shift, "MARACAS", DrumInstrument::Maracas },   { 10, right, "COWBELL", DrumInstrument::Cowbell },
        { 4, right, "CLAP", DrumInstrument::Clap },          { 0, shift, "KICK", DrumInstrument::Kick },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        // Cleared each time so the TRIG check compares only the one instrument fired in this case.
        triggered.clear();
        pressRowName (panel, rowLabel (c.row), c.mods);
        EXPECT_EQ (rowLabel (c.row).getText(), c.shown);
        EXPECT_EQ (panel.voiceOfRowShown (c.row), c.trig);
        EXPECT_EQ (panel.getSelectedRow(), c.row);
        EXPECT_EQ (selected.back(), c.row);
        leftClick (trig (c.row));
        EXPECT_EQ (triggered, std::vector<DrumInstrument> { c.trig }) << "TRIG plays the voice the row plays";
    }
    // Row 10 was switched twice and is back to its first voice, so the mask holds only bits 5, 6,
    // 7 and 9, which is 736.
    EXPECT_EQ ((int) bank.drumPatterns[0].otherVoiceRows, (1 << 5) | (1 << 6) | (1 << 7) | (1 << 9));

    // The voice belongs to the pattern: another pattern shows its own.
    panel.showPattern (1);
    // Pattern 1 was never switched, so row 5 shows its first voice there, and going back to
    // pattern 0 shows the conga again.
    EXPECT_EQ (rowLabel (5).getText(), "LO TOM");
    panel.showPattern (0);
    EXPECT_EQ (rowLabel (5).getText(), "LO CONGA");
}

// The wheel changes a lit cell's level in eighths, clamped to the range from 0.125 to 1.0;
// ctrl+wheel instead sets a roll count from 1 to 4.
TEST_F (DrumPanelFixture, TheWheelSetsALitCellsLevelInEighthsAndWithCtrlItsRoll)
{
    auto& button = cellButton (2, 3);
    // An unlit cell ignores the wheel, so its level stays at 0.75.
    wheel (button, 1.0f);
    EXPECT_FALSE (cell (2, 3).active) << "an unlit cell keeps its level";
    EXPECT_EQ ((float) cell (2, 3).level, 0.75f);

    // A plain left click lights the cell at the plain level 0.75.
    clickWith (button, left);
    ASSERT_TRUE (cell (2, 3).active);

    // Down from plain, each notch an eighth, never below one; up to full, which shows as an accent.
    std::vector<juce::Colour> colours;
    // Seven notches of -0.5 each count as one notch: 0.625, 0.5, 0.375, 0.25, 0.125, then 0.125
    // twice more, so colours 4 to 6 are the same.
    for (int notch = 0; notch < 7; ++notch)
    {
        wheel (button, -0.5f);
        colours.push_back (button.findColour (juce::TextButton::buttonOnColourId));
    }
    EXPECT_EQ ((float) cell (2, 3).level, 0.125f);
    for (size_t k = 1; k < 5; ++k)
        EXPECT_LT (colours[k].getBrightness(), colours[k - 1].getBrightness()) << "quieter cells are darker, " << k;
    EXPECT_EQ (colours[4], colours[6]) << "the lowest level holds";

    // Seven notches up from 0.125 land exactly on 1.0, which is above 0.875 and so shows as an
    // accent.
    for (int notch = 0; notch < 7; ++notch)
        wheel (button, 1.0f);
    EXPECT_EQ ((float) cell (2, 3).level, 1.0f);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), Palette::drumAccent);
    // At level 1.0 the accent gesture turns the cell plain, back to 0.75.
    clickWith (button, right);
    EXPECT_EQ ((float) cell (2, 3).level, 0.75f) << "the accent gesture works on a wheel-set level as always";
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), Palette::stepOn);

    // Ctrl+wheel rolls 2, 3 or 4 hits, shown as the cell's text.
    const std::pair<float, int> rolls[] = { { 1.0f, 2 }, { 1.0f, 3 }, { 1.0f, 4 }, { 1.0f, 4 }, { -1.0f, 3 },
                                            { -1.0f, 2 }, { -1.0f, 1 }, { -1.0f, 1 } };
    for (const auto& [delta, expected] : rolls)
    {
        wheel (button, delta, ctrl);
        EXPECT_EQ ((int) cell (2, 3).ratchet, expected);
        EXPECT_EQ (button.getButtonText(), expected > 1 ? "x" + juce::String (expected) : juce::String());
    }
    EXPECT_EQ ((float) cell (2, 3).level, 0.75f) << "Ctrl+wheel leaves the level";

    // A refresh shows levels and rolls loaded from elsewhere.
    cell (8, 8).active = true;
    cell (8, 8).level = 0.25f;
    cell (8, 8).ratchet = 3;
    panel.refresh();
    EXPECT_EQ (cellButton (8, 8).getButtonText(), "x3");
    EXPECT_LT (cellButton (8, 8).findColour (juce::TextButton::buttonOnColourId).getBrightness(),
               Palette::stepOn.getBrightness());
}
