/*
 * Tests EditHistory on a model that holds one number in a ValueTree. The history captures a copy
 * of the whole tree before each edit and restores a snapshot by copying its properties back. The
 * tests cover undo and redo, steps that change nothing, gestures (nested ones too), merging by
 * key, the step limit, and clear.
 */
#include "support/JuceStringPrinting.h"
#include "session/EditHistory.h"

#include <gtest/gtest.h>

namespace
{
// A document of one number stands in for the patterns.
struct Model
{
    int value() const { return tree["v"]; }
    void set (int v) { tree.setProperty ("v", v, nullptr); }

    juce::ValueTree tree { "M", { { "v", 0 } } };
    int restores = 0;
    // The third argument, 3, is the step limit, as the last test shows. The restore lambda counts
    // its calls.
    EditHistory history { [this] { return tree.createCopy(); },
                          [this] (const juce::ValueTree& snapshot)
                          {
                              ++restores;
                              // Restores run while the history is busy, so the property changes
                              // copyPropertiesFrom makes are not recorded as a step.
                              EXPECT_TRUE (history.isBusy()) << "what a restore changes is no new step";
                              tree.copyPropertiesFrom (snapshot, nullptr);
                          },
                          3 };
};
} // namespace

TEST (EditHistory, EachEditIsAStepThatUndoAndRedoWalkThrough)
{
    Model m;
    m.history.perform ("one", [&] { m.set (1); });
    m.history.perform ("two", [&] { m.set (2); });
    m.history.perform ("nothing", [&] { m.set (2); });
    EXPECT_EQ (2, m.history.getNumSteps()) << "an edit that changes nothing leaves no step";
    EXPECT_EQ (juce::String ("two"), m.history.getUndoName());

    EXPECT_TRUE (m.history.undo());
    EXPECT_EQ (1, m.value());
    EXPECT_TRUE (m.history.undo());
    EXPECT_EQ (0, m.value());
    EXPECT_FALSE (m.history.undo());
    EXPECT_EQ (juce::String ("one"), m.history.getRedoName());

    EXPECT_TRUE (m.history.redo());
    EXPECT_EQ (1, m.value());

    // A new edit after an undo drops what could have been redone.
    m.history.perform ("three", [&] { m.set (3); });
    EXPECT_FALSE (m.history.canRedo());
    EXPECT_TRUE (m.history.undo());
    EXPECT_EQ (1, m.value());
}

TEST (EditHistory, AGestureIsOneStepWhateverItChanges)
{
    Model m;
    m.history.beginGesture ("drag");
    m.set (1);
    // Nested gestures count depth: only the matching outermost endGesture closes the step, so undo
    // is refused until then.
    m.history.perform ("inside", [&] { m.set (2); }); // joins the open gesture
    m.history.beginGesture ("nested");
    m.set (3);
    m.history.endGesture();
    EXPECT_TRUE (m.history.isInGesture());
    EXPECT_FALSE (m.history.undo()) << "no undo in the middle of a gesture";
    m.history.endGesture();

    ASSERT_EQ (1, m.history.getNumSteps());
    EXPECT_EQ (juce::String ("drag"), m.history.getUndoName());
    m.history.undo();
    EXPECT_EQ (0, m.value());
    m.history.redo();
    EXPECT_EQ (3, m.value());
}

TEST (EditHistory, StepsWithTheSameMergeKeyInARowBecomeOne)
{
    Model m;
    m.history.perform ("nudge", [&] { m.set (1); }, "note 4");
    m.history.perform ("nudge", [&] { m.set (2); }, "note 4");
    EXPECT_EQ (1, m.history.getNumSteps());
    m.history.perform ("nudge", [&] { m.set (3); }, "note 5");
    EXPECT_EQ (2, m.history.getNumSteps());

    m.history.undo();
    // The undo leaves value 2 with the "note 5" step redoable. This edit drops that step and does
    // not merge with the first "note 4" step, giving two steps, 0→2 and 2→7.
    m.history.perform ("nudge", [&] { m.set (7); }, "note 4");
    EXPECT_EQ (2, m.history.getNumSteps()) << "after an undo a nudge starts a step of its own";

    m.history.undo();
    EXPECT_EQ (2, m.value());
    m.history.undo();
    EXPECT_EQ (0, m.value());
}

TEST (EditHistory, TheOldestStepsGoFirstAndClearForgetsAll)
{
    Model m; // keeps three steps
    for (int v = 1; v <= 5; ++v)
        m.history.perform ("set", [&] { m.set (v); });

    EXPECT_EQ (3, m.history.getNumSteps());
    // With three steps kept, edits to 1 and 2 have fallen off. Undoing the steps 2→3, 3→4 and 4→5
    // stops at 2.
    while (m.history.undo()) {}
    EXPECT_EQ (2, m.value());

    int changes = 0;
    m.history.onChange = [&] { ++changes; };
    m.history.clear();
    EXPECT_FALSE (m.history.canUndo() || m.history.canRedo());
    EXPECT_EQ (1, changes);
}
