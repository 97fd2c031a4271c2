#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

// Undo and redo of everything the user edits; it belongs to the session, so it outlives any window. A step keeps two snapshots of what an edit could change, taken just before and just
// after it (see EditSnapshot: the patterns, one parameter, or the whole state); undo puts the first back, redo the
// second. One gesture is one step, however many changes it makes: a drag over cells, a knob turn, a generator run.
//
//     history.perform ("Clear drums", [&] { ...edit the bank... });      // a one-off edit
//     history.beginGesture ("Paint drum steps");  ...  history.endGesture();  // around a drag
//
// Edits made while a gesture is open join it. An edit that changes nothing leaves no step. Message thread only.
class EditHistory
{
public:
    using Capture = std::function<juce::ValueTree()>;
    using Restore = std::function<void (const juce::ValueTree&)>;

    // `capturePatterns` is the snapshot an edit takes unless it names another; `restore` puts any snapshot back.
    EditHistory (Capture capturePatterns, Restore restore, int maximumSteps = 200);

    // Runs the edit as one step. `mergeKey`: consecutive steps with the same non-empty key become one (the wheel
    // nudging one note up and down is one step).
    void perform (const juce::String& name, const std::function<void()>& edit, const juce::String& mergeKey = {});

    // The same with a snapshot of another scope, for INIT and preset loads (the whole state).
    void performWith (const Capture& capture, const juce::String& name, const std::function<void()>& edit);

    // The same with a before-snapshot taken earlier: a preset load that waited for the bar line, during which the
    // instrument already started to change.
    void performFrom (juce::ValueTree before, const Capture& capture, const juce::String& name,
                      const std::function<void()>& edit);

    // Everything between these is one step. Nested pairs count, and only the outermost one's name and scope count.
    void beginGesture (const juce::String& name, Capture capture = {});
    void endGesture();
    bool isInGesture() const noexcept { return gestureDepth > 0; }

    // A step whose snapshots the caller took itself (a parameter turned by its own gesture).
    void record (const juce::String& name, juce::ValueTree before, juce::ValueTree after,
                 const juce::String& mergeKey = {});

    bool canUndo() const noexcept { return position > 0; }
    bool canRedo() const noexcept { return position < steps.size(); }
    juce::String getUndoName() const;
    juce::String getRedoName() const;
    int getNumSteps() const noexcept { return (int) steps.size(); }

    bool undo();
    bool redo();
    void clear();

    // True while an edit, a gesture, an undo or a redo is under way: changes seen now are that step's own and must
    // not be recorded again.
    bool isBusy() const noexcept { return busyDepth > 0 || gestureDepth > 0; }

    // After every change of the history or of the state by undo and redo (buttons, tooltips, panels).
    std::function<void()> onChange;

    // Right after every edit has run, inside a gesture too, and when a gesture ends (the session hands the new
    // patterns to the audio thread).
    std::function<void()> afterEdit;

    // For components that also work without a history (a panel alone in a test): the edit runs either way.
    static void performIn (EditHistory* history, const juce::String& name, const std::function<void()>& edit,
                         const juce::String& mergeKey = {});
    static void beginGestureIn (EditHistory* history, const juce::String& name);
    static void endGestureIn (EditHistory* history);

private:
    struct Step
    {
        juce::String name;
        juce::ValueTree before, after;
        juce::String mergeKey;
    };

    void push (Step step);
    void changed();
    void edited();

    Capture capturePatterns;
    Restore restoreSnapshot;
    size_t maximumSteps;

    std::vector<Step> steps;
    size_t position = 0; // steps before this are done, from it on undone
    bool mergeable = false; // the last step may still take a following one with its key

    int gestureDepth = 0;
    juce::String gestureName;
    Capture gestureCapture;
    juce::ValueTree gestureBefore;
    int busyDepth = 0;

    JUCE_DECLARE_NON_COPYABLE (EditHistory)
};
