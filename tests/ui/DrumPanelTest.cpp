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
struct DrumPanelFixture : ::testing::Test
{
    DrumPanelFixture() { panel.setBounds (0, 0, 1388, 229); } // the size the editor gives it

    // Children in the order the panel adds them: per row the label, TRIG, then the sixteen cells.
    juce::Label& rowLabel (int row) { return dynamic_cast<juce::Label&> (*panel.getChildComponent (18 * row)); }
    juce::TextButton& trig (int row)
    {
        return dynamic_cast<juce::TextButton&> (*panel.getChildComponent (18 * row + 1));
    }
    DrumPanel::StepButton& cellButton (int row, int step)
    {
        return dynamic_cast<DrumPanel::StepButton&> (*panel.getChildComponent (18 * row + 2 + step));
    }

    DrumStep& cell (int row, int step) { return bank.drumPatterns[0].steps[(size_t) row][(size_t) step]; }

    SequencerClock clock;
    PatternBank bank;
    std::vector<DrumInstrument> triggered;
    DrumPanel panel { clock, bank, [this] (DrumInstrument d) { triggered.push_back (d); } };
};

const auto left = juce::ModifierKeys::leftButtonModifier;
const auto right = juce::ModifierKeys::rightButtonModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto alt = juce::ModifierKeys::altModifier;
} // namespace

TEST_F (DrumPanelFixture, CellsLabelsAndTrigSitWhereTheDesignSizePutsThem)
{
    // cell = (1388 - 150) / 16 = 77, group stride 4 * 77 + 12 = 320, row height 229 / 11 = 20, TRIG at 16 * 77 + 102.
    using R = juce::Rectangle<int>;
    for (const int i : { 0, 1, 10 })
    {
        SCOPED_TRACE ("row " + std::to_string (i));
        EXPECT_EQ (rowLabel (i).getBounds(), R (0, 20 * i, 50, 20));
        EXPECT_EQ (trig (i).getBounds(), R (1334, 20 * i + 1, 44, 18));

        const std::pair<int, int> stepXs[] = { { 0, 58 }, { 3, 289 }, { 4, 378 }, { 9, 775 }, { 15, 1249 } };
        for (const auto& [j, x] : stepXs)
            EXPECT_EQ (cellButton (i, j).getBounds(), R (x, 20 * i + 1, 73, 18)) << "step " << j;
    }

    // Group boxes (53, 0, 314, 220) and on at a stride of 320; the bottom 9 rows of the panel stay empty.
    const auto image = snapshot (panel);
    for (const int x : { 53, 373, 693, 1013 })
    {
        SCOPED_TRACE ("box at " + std::to_string (x));
        EXPECT_EQ (image.getPixelAt (x, 10), Palette::panel);
        EXPECT_EQ (image.getPixelAt (x + 313, 10), Palette::panel);
        EXPECT_NE (image.getPixelAt (x - 1, 10), Palette::panel);
        EXPECT_NE (image.getPixelAt (x + 314, 10), Palette::panel);
        EXPECT_EQ (image.getPixelAt (x + 100, 219), Palette::panel);
        EXPECT_NE (image.getPixelAt (x + 100, 220), Palette::panel);
    }
}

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
        EXPECT_EQ (cellButton (i, 6).getTooltip(), "Click: step on/off   Right-click / shift-click: accent   Drag on: paint");
        EXPECT_EQ (cellButton (i, 6).getButtonText(), "");
    }
    EXPECT_EQ (panel.getNumChildComponents(), 11 * 18);
}

TEST_F (DrumPanelFixture, ClickEditRuleSwitchesAndAccentsCells)
{
    struct Case
    {
        const char* what;
        bool active;
        float level;
        juce::ModifierKeys mods;
        bool expectedActive;
        float expectedLevel;
    };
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

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        cell (3, 5).active = c.active;
        cell (3, 5).level = c.level;
        cell (3, 5).tuning = 2.0f;
        panel.refresh();

        clickWith (cellButton (3, 5), c.mods);

        EXPECT_EQ (cell (3, 5).active, c.expectedActive);
        EXPECT_FLOAT_EQ (cell (3, 5).level, c.expectedLevel);
        EXPECT_FLOAT_EQ (cell (3, 5).tuning, 2.0f) << "tuning is not the panel's to change";
        EXPECT_EQ (cellButton (3, 5).getToggleState(), c.expectedActive) << "the button shows the new state";
        EXPECT_EQ (cellButton (3, 5).findColour (juce::TextButton::buttonOnColourId),
                   c.expectedLevel > 0.875f ? Palette::drumAccent : Palette::stepOn);
    }
    EXPECT_FALSE (cell (3, 4).active || cell (3, 6).active || cell (2, 5).active || cell (4, 5).active);
}

TEST_F (DrumPanelFixture, RefreshShowsLevelsAboveSevenEighthsAsAccents)
{
    struct Case
    {
        float level;
        juce::Colour shown;
    };
    const Case cases[] = { { 0.75f, Palette::stepOn },    { 0.8f, Palette::stepOn }, { 0.875f, Palette::stepOn },
                           { 0.9f, Palette::drumAccent }, { 1.0f, Palette::drumAccent } };

    for (int k = 0; k < (int) std::size (cases); ++k)
    {
        cell (k, k + 1).active = true;
        cell (k, k + 1).level = cases[k].level;
    }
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

TEST_F (DrumPanelFixture, FirstStepOfEachBeatIsALighterGreyWhenOff)
{
    for (int j = 0; j < 16; ++j)
    {
        const auto expected = j % 4 == 0 ? juce::Colour (0xff5b5b69) : juce::Colour (0xff333344);
        EXPECT_EQ (cellButton (7, j).findColour (juce::TextButton::buttonColourId), expected) << "step " << j;
    }
}

TEST_F (DrumPanelFixture, TrigSendsTheRowsInstrumentWhetherPlayingOrNot)
{
    leftClick (trig (0));
    leftClick (trig (9));
    clock.requestStart();
    clock.process (512, TransportInfo {});
    leftClick (trig (10));

    const std::vector<DrumInstrument> expected { DrumInstrument::Kick, DrumInstrument::Rimshot,
                                                 DrumInstrument::Cowbell };
    EXPECT_EQ (triggered, expected);
    EXPECT_TRUE (bank.drumPatterns[0].steps[9][0].active == false) << "TRIG does not write the pattern";
}

TEST (DrumPanel, TrigWithoutAFunctionDoesNothing)
{
    SequencerClock clock;
    PatternBank bank;
    DrumPanel panel { clock, bank, {} };
    leftClick (dynamic_cast<juce::TextButton&> (*panel.getChildComponent (1)));
    SUCCEED();
}

TEST_F (DrumPanelFixture, PlayheadFramesThePlayingColumnOverAllRows)
{
    cell (0, 0).active = true;
    cell (0, 0).level = 1.0f;
    panel.refresh();

    const auto stopped = snapshot (panel);
    for (int y = 0; y < stopped.getHeight(); ++y)
        for (int x = 0; x < stopped.getWidth(); ++x)
            ASSERT_FALSE (isPlayheadYellow (stopped.getPixelAt (x, y))) << "frame drawn while stopped at " << x << ", " << y;

    clock.prepare (44100.0);
    clock.requestStart();
    clock.process (512, TransportInfo {});
    ASSERT_EQ (clock.getCurrentStep(), 0);
    const auto playing = snapshot (panel);

    // Step 0: x = 56.5, 76 wide (outline centred on 56.5 and 132.5), 219 high; the sides are drawn in every row, the bottom edge just above 220.
    for (const int y : { 10, 110, 210 })
    {
        EXPECT_TRUE (isPlayheadYellow (playing.getPixelAt (56, y))) << y;
        EXPECT_TRUE (isPlayheadYellow (playing.getPixelAt (132, y))) << y;
        EXPECT_FALSE (isPlayheadYellow (playing.getPixelAt (300, y))) << y;
    }
    EXPECT_TRUE (isPlayheadYellow (playing.getPixelAt (90, 219)));
    EXPECT_FALSE (isPlayheadYellow (playing.getPixelAt (90, 222)));
}
