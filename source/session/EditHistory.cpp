/*
 * Keeps undo and redo steps as pairs of ValueTree snapshots, taken before and after each edit by a
 * capture function and applied back by a restore function. perform and its variants capture, run
 * the edit, notify afterEdit and capture again; a gesture instead takes one snapshot at its
 * outermost begin and one at its outermost end, and edits inside it record nothing. busyDepth is
 * raised while the history itself captures, edits or restores. position counts the steps currently
 * applied, so undo restores steps[position - 1].before and redo restores steps[position].after.
 */
#include "session/EditHistory.h"

#include <utility>

// A maximum below 1 still keeps one step.
EditHistory::EditHistory (Capture capture, Restore restore, int maximum)
    : capturePatterns (std::move (capture)), restoreSnapshot (std::move (restore)),
      maximumSteps ((size_t) juce::jmax (1, maximum))
{
}

void EditHistory::perform (const juce::String& name, const std::function<void()>& edit, const juce::String& mergeKey)
{
    // Inside a gesture the edit runs without its own step; the gesture's end records one step
    // covering it.
    if (isInGesture())
    {
        edit();
        edited();
        return;
    }

    ++busyDepth;
    auto before = capturePatterns();
    edit();
    edited();
    auto after = capturePatterns();
    --busyDepth;
    record (name, std::move (before), std::move (after), mergeKey);
}

void EditHistory::performWith (const Capture& capture, const juce::String& name, const std::function<void()>& edit)
{
    if (isInGesture())
    {
        edit();
        edited();
        return;
    }

    ++busyDepth;
    auto before = capture();
    edit();
    edited();
    auto after = capture();
    --busyDepth;
    record (name, std::move (before), std::move (after));
}

// The caller supplies the before snapshot, taken earlier than this call.
void EditHistory::performFrom (juce::ValueTree before, const Capture& capture, const juce::String& name,
                               const std::function<void()>& edit)
{
    if (isInGesture())
    {
        edit();
        edited();
        return;
    }

    ++busyDepth;
    edit();
    edited();
    auto after = capture();
    --busyDepth;
    record (name, std::move (before), std::move (after));
}

void EditHistory::beginGesture (const juce::String& name, Capture capture)
{
    // Nested begins only deepen the count; the outermost begin's name and capture are used.
    if (gestureDepth++ > 0)
        return;

    gestureName = name;
    // An empty capture falls back to the default one given at construction.
    gestureCapture = capture ? std::move (capture) : capturePatterns;
    gestureBefore = gestureCapture();
}

void EditHistory::endGesture()
{
    // An unmatched end is ignored, and only the outermost end records.
    if (gestureDepth == 0 || --gestureDepth > 0)
        return;

    // Cells painted straight into the patterns during a drag are handed on whole when it ends.
    edited();
    auto before = std::move (gestureBefore);
    auto after = gestureCapture();
    gestureCapture = {};
    record (gestureName, std::move (before), std::move (after));
}

void EditHistory::record (const juce::String& name, juce::ValueTree before, juce::ValueTree after,
                          const juce::String& mergeKey)
{
    // An edit that changed nothing adds no step and leaves redo steps in place.
    if (after.isEquivalentTo (before))
        return;

    push ({ name, std::move (before), std::move (after), mergeKey });
}

void EditHistory::push (Step step)
{
    // A new step after some undos drops what could have been redone.
    steps.erase (steps.begin() + (std::ptrdiff_t) position, steps.end());

    // A run of edits with the same non-empty key folds into the last step, replacing only its
    // after, so one undo goes back before the whole run; undo, redo and clear end the run.
    if (mergeable && step.mergeKey.isNotEmpty() && ! steps.empty() && steps.back().mergeKey == step.mergeKey)
    {
        steps.back().after = std::move (step.after);
    }
    else
    {
        steps.push_back (std::move (step));
        // Past the maximum the oldest step is dropped.
        if (steps.size() > maximumSteps)
            steps.erase (steps.begin());
    }

    position = steps.size();
    mergeable = true;
    changed();
}

juce::String EditHistory::getUndoName() const { return canUndo() ? steps[position - 1].name : juce::String(); }
juce::String EditHistory::getRedoName() const { return canRedo() ? steps[position].name : juce::String(); }

bool EditHistory::undo()
{
    if (! canUndo() || isInGesture())
        return false;

    // Lowering position first makes the step just undone the one redo applies next.
    --position;
    mergeable = false;
    ++busyDepth;
    restoreSnapshot (steps[position].before);
    --busyDepth;
    changed();
    return true;
}

bool EditHistory::redo()
{
    if (! canRedo() || isInGesture())
        return false;

    ++busyDepth;
    restoreSnapshot (steps[position].after);
    --busyDepth;
    ++position;
    mergeable = false;
    changed();
    return true;
}

void EditHistory::clear()
{
    steps.clear();
    position = 0;
    mergeable = false;
    changed();
}

void EditHistory::edited()
{
    if (afterEdit)
        afterEdit();
}

void EditHistory::changed()
{
    if (onChange)
        onChange();
}

// With no history the edit runs alone, without the afterEdit notice.
void EditHistory::performIn (EditHistory* history, const juce::String& name, const std::function<void()>& edit,
                           const juce::String& mergeKey)
{
    if (history != nullptr)
        history->perform (name, edit, mergeKey);
    else
        edit();
}

void EditHistory::beginGestureIn (EditHistory* history, const juce::String& name)
{
    if (history != nullptr)
        history->beginGesture (name);
}

void EditHistory::endGestureIn (EditHistory* history)
{
    if (history != nullptr)
        history->endGesture();
}
