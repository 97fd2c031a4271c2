/*
 * Tests drive the editor's generator controls and then read the pattern bank and the edit history
 * to check what they left. The controls are the bass and drum GENERATE and MUTATE buttons, the
 * settings menus and the Euclid pop-up. The fixture builds a prepared processor and an editor, and
 * swaps the editor's seed source for a counter. Each run's seed is then known in advance and can
 * be replayed on a copy of the pattern to predict the result. Helpers render patterns as short
 * text strings so whole lines and beats compare in one expectation.
 */
#include "ui/GeneratorMenus.h"
#include "support/ComponentTesting.h"
#include "support/ProcessorFixture.h"
#include "ui/EuclidPanel.h"
#include "ui/Fonts.h"
#include "ui/OndrelEditor.h"
#include "sequencer/BassLineGenerator.h"
#include "sequencer/DrumGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Friend of the editor: runs the generators through their buttons and checks what they leave in the bank and the
// undo history.
class GeneratorControlsTest : public ::testing::Test
{
protected:
    GeneratorControlsTest()
    {
        // Seeds 101, 102, ... so each run can be made again here.
        editor->generators.nextSeed = [this] { return ++lastSeed; };
    }

    // The processor is told first, so it drops its pointer to the editor before the editor is
    // destroyed.
    ~GeneratorControlsTest() override
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    PatternBank& bank() { return processor.getEngine().getPatternBank(); }
    EditHistory& history() { return editor->getHistory(); }
    PatternGenerators& generators() { return editor->generators; }

    // Selecting in the song model alone is not enough: showSelectedPattern makes the editor point
    // its panels and generators at that pattern, so the buttons act on it.
    void select (int pattern)
    {
        editor->songModel.selectPattern (pattern);
        editor->showSelectedPattern();
    }

    // One token per step, the note number followed by flags, so a gated accented note 36 with no
    // slide reads "36ga ".
    std::string bassLine (int pattern)
    {
        std::string text;
        for (const auto& s : bank().synthPatterns[(size_t) pattern].steps)
            text += std::to_string ((int) s.note) + (s.gate ? "g" : "") + (s.accent ? "a" : "") + (s.slide ? "s" : "") + " ";
        return text;
    }

    // One token per drum row, one character per step: '.' off, 'X' above the accent threshold, 'x'
    // otherwise. The first sixteen characters are therefore row 0.
    std::string beat (int pattern)
    {
        std::string text;
        for (const auto& row : bank().drumPatterns[(size_t) pattern].steps)
        {
            for (const auto& cell : row)
                text += ! cell.active ? '.' : cell.level > DrumStep::accentThreshold ? 'X' : 'x';
            text += ' ';
        }
        return text;
    }

    // The editor's private parts, reached through the fixture (its friend).
    GeneratorBar& bassBar() { return editor->bassGeneratorBar; }
    GeneratorBar& drumBar() { return editor->drumGeneratorBar; }
    juce::TextButton& euclidButton() { return editor->euclidButton; }
    DrumPanel& drumPanel() { return editor->drumPanel; }
    SequencerPanel& sequencerPanel() { return editor->sequencerPanel; }
    const OndrelEditor::Section& section (int i) { return editor->sections[(size_t) i]; }
    // Maps the control's own bounds into canvas coordinates, so positions compare the same however
    // deeply the control is nested.
    juce::Rectangle<int> inCanvas (juce::Component& c) { return editor->canvas.getLocalArea (&c, c.getLocalBounds()); }
    std::vector<juce::Rectangle<int>> otherCaptionControls()
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (juce::Component* c : { (juce::Component*) &editor->synthPatternLabel, (juce::Component*) &editor->synthLengthBox,
                                    (juce::Component*) &editor->transposeBox, (juce::Component*) &editor->clearSynthButton,
                                    (juce::Component*) &editor->drumPatternLabel, (juce::Component*) &editor->drumLengthBox,
                                    (juce::Component*) &editor->clearDrumButton, (juce::Component*) &editor->drumVoiceStrip })
            bounds.push_back (c->getBounds());
        return bounds;
    }

    // Declaration order matters: fixture must exist before processor binds to it, and processor
    // before the editor is built on it.
    PreparedProcessor fixture;
    OndrelProcessor& processor = *fixture.processor;
    std::unique_ptr<OndrelEditor> editor = std::make_unique<OndrelEditor> (processor);
    // Pre-incremented by nextSeed, so the first run rolls 101.
    uint32_t lastSeed = 100;
};

namespace
{
// Walks a menu and its submenus and runs the first item whose text is `text`; false when there is none.
bool pick (const juce::PopupMenu& menu, const juce::String& text)
{
    // The second argument makes the iterator descend into submenus; items that own a submenu or
    // carry no action are skipped, so only leaf choices run.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        if (item.text == text && item.subMenu == nullptr && item.action)
        {
            item.action();
            return true;
        }
    }
    return false;
}
} // namespace

// Each button makes one undo step on the selected pattern alone, named with its seed, and the grids show it at once;
// undo puts the pattern back as it was.
TEST_F (GeneratorControlsTest, GenerateAndMutateAreEachOneUndoStepOnTheSelectedPattern)
{
    select (5);
    // A length of 12 is set so the test can check that generating and mutating leave the pattern's
    // length alone.
    auto& line = bank().synthPatterns[5];
    line.length = 12;

    // The seeds in the names follow click order, 101 to 104, because each click rolls exactly one
    // seed; reordering the rows would break the expected undo names.
    const struct
    {
        juce::Button& button;
        const char* name;
        bool drums;
    } cases[] = {
        { bassBar().generateButton, "Generate bass line (seed 101)", false },
        { bassBar().mutateButton, "Mutate bass line (seed 102)", false },
        { drumBar().generateButton, "Generate beat (seed 103)", true },
        { drumBar().mutateButton, "Mutate beat (seed 104)", true },
    };

    // Pattern 0 is captured to prove the runs touch only the selected pattern 5.
    const auto demoLine = bassLine (0), demoBeat = beat (0);
    int steps = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto lineBefore = bassLine (5), beatBefore = beat (5);

        // What the run should leave, made on copies with the seed it will roll.
        SynthPattern expectedLine = bank().synthPatterns[5];
        DrumPattern expectedBeat = bank().drumPatterns[5];
        // Predicts the seed the click is about to roll without calling nextSeed, so the counter is
        // not advanced.
        const auto seed = lastSeed + 1;
        // The void casts give both branches of each conditional the same type, as the operator
        // requires.
        if (c.drums)
            juce::String (c.name).startsWith ("Generate") ? DrumGenerator::generate (expectedBeat, {}, seed)
                                                           : (void) DrumGenerator::mutate (expectedBeat, seed);
        else
            juce::String (c.name).startsWith ("Generate") ? BassLineGenerator::generate (expectedLine, {}, seed)
                                                           : (void) BassLineGenerator::mutate (expectedLine, {}, seed);

        leftClick (c.button);

        // Counts up across cases because each undo is followed by a redo, which keeps every
        // earlier step in the history.
        EXPECT_EQ (++steps, history().getNumSteps());
        EXPECT_EQ (juce::String (c.name), history().getUndoName());
        EXPECT_EQ (bassLine (0), demoLine) << "only the selected pattern changes";
        EXPECT_EQ (beat (0), demoBeat);
        // Guards against a run that leaves the pattern unchanged, which would make the comparison
        // with the copy pass trivially.
        EXPECT_NE (c.drums ? beat (5) : bassLine (5), c.drums ? beatBefore : lineBefore);
        for (size_t i = 0; i < 16; ++i)
        {
            EXPECT_EQ ((bool) line.steps[i].gate, (bool) expectedLine.steps[i].gate) << i;
            EXPECT_EQ ((int) line.steps[i].note, (int) expectedLine.steps[i].note) << i;
            EXPECT_EQ ((bool) bank().drumPatterns[5].steps[2][i].active, (bool) expectedBeat.steps[2][i].active) << i;
        }
        EXPECT_EQ ((int) line.length, 12) << "the pattern's length stays";

        // The grids show the run: the drum panel's closed-hat row and the sequencer's gate of step 1.
        const auto drumCells = childrenOfType<DrumPanel::StepButton> (drumPanel());
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ (drumCells[2 * 16 + i]->getToggleState(), (bool) bank().drumPatterns[5].steps[2][i].active) << i;
        const auto gateButtons = childrenOfType<StepButton> (sequencerPanel());
        EXPECT_EQ (gateButtons[3]->getToggleState(), (bool) line.steps[1].gate);

        // Undo must restore the exact prior text; redo then reapplies the run so the next case
        // builds on it.
        ASSERT_TRUE (history().undo());
        EXPECT_EQ (bassLine (5), lineBefore);
        EXPECT_EQ (beat (5), beatBefore);
        ASSERT_TRUE (history().redo());
    }
}

TEST_F (GeneratorControlsTest, SettingsChosenInTheMenusShapeTheNextRun)
{
    // Each pick must find an exact item text, so renamed menu entries fail here rather than
    // silently choosing nothing.
    auto bassMenu = GeneratorMenus::bassSettings (generators());
    for (const auto* choice : { "PHRYGIAN", "F#", "2 octaves", "90 %" })
        EXPECT_TRUE (pick (bassMenu, choice)) << choice;
    auto drumMenu = GeneratorMenus::drumSettings (generators());
    for (const auto* choice : { "BREAKBEAT", "none" })
        EXPECT_TRUE (pick (drumMenu, choice)) << choice;

    const auto& bass = generators().bass;
    EXPECT_EQ (bass.scale, BassLineGenerator::Scale::phrygian);
    // The root is counted in semitones above C, so F# is 6.
    EXPECT_EQ (bass.root, 6);
    EXPECT_EQ (bass.octaves, 2);
    EXPECT_EQ (bass.density, 90);
    EXPECT_EQ (generators().drums.style, DrumGenerator::Style::breakbeat);
    EXPECT_EQ (generators().drums.density, 0);

    // The menus show what is chosen, and the seed of the last run once there is one.
    bool ticked = false, seedShown = false;
    // This is the first roll of the test, so it takes seed 101, which the rebuilt menu must then
    // show.
    generators().generateBeat();
    const auto shown = GeneratorMenus::drumSettings (generators());
    for (juce::PopupMenu::MenuItemIterator it (shown, true); it.next();)
    {
        ticked |= it.getItem().text == "BREAKBEAT" && it.getItem().isTicked;
        seedShown |= it.getItem().text == "Last seed: 101";
    }
    EXPECT_TRUE (ticked);
    EXPECT_TRUE (seedShown);

    // No pattern is selected in this test, so both runs land on pattern 0, which the checks below
    // read.
    generators().generateBassLine();
    int notes = 0;
    for (const auto& s : bank().synthPatterns[0].steps)
    {
        // F# phrygian is F#, G, A, B, C#, D, E, which are pitch classes 6, 7, 9, 11, 1, 2 and 4.
        // Every step is checked, gated or not.
        EXPECT_EQ ((int) s.note % 12 == 6 || (int) s.note % 12 == 7 || (int) s.note % 12 == 9 || (int) s.note % 12 == 11
                       || (int) s.note % 12 == 1 || (int) s.note % 12 == 2 || (int) s.note % 12 == 4,
                   true)
            << "F# phrygian: " << (int) s.note;
        notes += s.gate ? 1 : 0;
    }
    // 16 x 0.9 = 14.4, which gives 14 gated steps.
    EXPECT_EQ (notes, 14) << "90 % of sixteen steps";
    EXPECT_EQ (beat (0).substr (0, 16), "X.........x.....") << "breakbeat with no extra hits: its kick alone";
}

// All changes to one row while the pop-up is open are one step; another row, or the pop-up opened again, another.
TEST_F (GeneratorControlsTest, EuclidChangesOfOneRowAreOneUndoStep)
{
    select (3);
    auto& drums = bank().drumPatterns[3];
    // A length of 8 makes the Euclid spread cover steps 0 to 7 only, and the accented hit at step
    // 0 lets the test see which hit survives a change.
    drums.length = 8;
    drums.steps[2][0].active = true;
    drums.steps[2][0].level = 1.0f;
    // The bank was edited directly, so the panels are refreshed before the pop-up reads the row.
    editor->refreshPanels();

    const auto row = [&] (int r)
    {
        std::string text;
        for (const auto& cell : drums.steps[(size_t) r])
            text += ! cell.active ? '.' : cell.level > DrumStep::accentThreshold ? 'X' : 'x';
        return text;
    };

    {
        // The pop-up's lifetime is the session: all changes while this object lives fold into one
        // step per row, and destroying it closes the session.
        EuclidPanel panel (generators(), 2);
        EXPECT_EQ (panel.hitsBox.getValue(), 1) << "opens on the row's own hits";
        EXPECT_EQ (panel.hitsBox.slider.getMaximum(), 8.0) << "no more hits than steps";

        // Synchronous notification runs the change handlers before setValue returns, so the bank
        // can be read right after.
        panel.hitsBox.slider.setValue (3, juce::sendNotificationSync);
        panel.hitsBox.slider.setValue (5, juce::sendNotificationSync);
        EXPECT_EQ (row (2), "X.xx.xx.........") << "E(5,8) over the length of 8; the hit that stayed keeps its accent";
        // Rotation shifts the hits one step to the right within the length of 8: steps 0, 2, 3, 5,
        // 6 become 1, 3, 4, 6, 7.
        panel.rotateBox.slider.setValue (1, juce::sendNotificationSync);
        EXPECT_EQ (row (2), ".x.xx.xx........") << "one step later";
        EXPECT_EQ (1, history().getNumSteps());
        EXPECT_EQ (juce::String ("Euclid CL HAT"), history().getUndoName());

        // Switching to row 5 starts a new undo step even though the pop-up stays open.
        panel.rowBox.setSelectedItemIndex (5, juce::sendNotificationSync);
        panel.hitsBox.slider.setValue (2, juce::sendNotificationSync);
        EXPECT_EQ (row (5), "x...x...........");
        EXPECT_EQ (2, history().getNumSteps());
    }
    {
        EuclidPanel again (generators(), 5);
        EXPECT_EQ (again.hitsBox.getValue(), 2);
        again.hitsBox.slider.setValue (3, juce::sendNotificationSync);
        EXPECT_EQ (3, history().getNumSteps()) << "a new opening is a new step";
    }

    // The three undos go back in order: row 5 to two hits, then row 5 to empty, then row 2 to its
    // single accented hit.
    ASSERT_TRUE (history().undo());
    EXPECT_EQ (row (5), "x...x...........");
    ASSERT_TRUE (history().undo());
    EXPECT_EQ (row (5), "................");
    ASSERT_TRUE (history().undo());
    EXPECT_EQ (row (2), "X...............");
}

TEST_F (GeneratorControlsTest, GeneratorButtonsSitInTheCaptionsClearOfTheHintsAndOtherControls)
{
    // Buttons sit 4 pixels apart: 856 + 66 + 4 = 926 and 926 + 56 + 4 = 986. EUCLID likewise ends
    // at 604, 4 pixels before drum GENERATE at 608.
    const std::pair<const char*, juce::Rectangle<int>> table[] {
        { "bass GENERATE", { 856, 418, 66, 16 } },
        { "bass MUTATE", { 926, 418, 56, 16 } },
        { "bass ...", { 986, 418, 22, 16 } },
        { "drum GENERATE", { 608, 596, 66, 16 } },
        { "drum MUTATE", { 678, 596, 56, 16 } },
        { "drum ...", { 738, 596, 22, 16 } },
        { "EUCLID", { 548, 596, 56, 16 } },
    };
    const juce::Rectangle<int> seen[] {
        inCanvas (bassBar().generateButton), inCanvas (bassBar().mutateButton), inCanvas (bassBar().settingsButton),
        inCanvas (drumBar().generateButton), inCanvas (drumBar().mutateButton), inCanvas (drumBar().settingsButton),
        inCanvas (euclidButton()),
    };
    // table and seen must list the controls in the same order.
    for (size_t i = 0; i < std::size (table); ++i)
        EXPECT_EQ (table[i].second, seen[i]) << table[i].first;

    // Nothing else in a caption is covered, and the hints end before the first button.
    for (const auto& other : otherCaptionControls())
        for (const auto& [name, bounds] : table)
            EXPECT_FALSE (bounds.intersects (other)) << name;

    // Caption 2 is paired with the x of the bass GENERATE button and caption 3 with EUCLID's, each
    // being the leftmost button in its caption.
    for (const auto& [index, firstButton] : { std::pair (2, 856), { 3, 548 } })
    {
        const auto& caption = section (index);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (makeFont (10.0f), caption.hint, 0.0f, 0.0f);
        // The hint is taken to start 180 pixels into the caption area at a 10-point font; its
        // width is the rounded-up right edge of its glyphs, and it must end more than 20 pixels
        // before the first button.
        const auto hintEnd = caption.area.getX() + 180 + (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getRight());
        EXPECT_LT (hintEnd + 20, firstButton) << caption.title;
    }
}
