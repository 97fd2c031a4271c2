#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

class OndrelProcessor;

// A preset picked while the sequencer plays takes over at the next bar line, and the transport runs on: its
// patterns, song and sound are staged in the engine, which puts them in place at the first step of the next bar;
// the parameter tree (and so the host and the window) follows a moment later with the same values. While the
// transport stands a load happens at once. Message thread.
class PendingLoad : private juce::Timer
{
public:
    explicit PendingLoad (OndrelProcessor& processor);
    ~PendingLoad() override;

    // Loads a state document as OndrelProcessor::loadStateTree does, under the given preset name; false, with
    // nothing changed, for a document that loadStateTree refuses. While the sequencer plays it waits for the bar
    // line (replacing a load already waiting); otherwise it is done at once.
    bool request (const juce::ValueTree& document, const juce::String& presetName, const juce::String& presetStyle);

    // A load is waiting for its bar line, or has just been put in place and waits for the parameter tree.
    bool isWaiting() const noexcept;
    const juce::String& getWaitingName() const noexcept { return waitingName; }
    const juce::String& getWaitingStyle() const noexcept { return waitingStyle; }

    // Finishes a load the engine has already put in place, and drops one still waiting for its bar line: what any
    // other change of the whole state does first. On another thread (a host restoring a state) the waiting load just
    // gives way to that state.
    void settle();

    // Finishes the load once the engine has put it in place, or at once when the transport stopped before the bar
    // line; its timer calls this every few milliseconds while a load waits.
    void poll();

    // Called with the last part of every load (giving the parameters their values, the preset its name) to run it,
    // at once or when the bar line has come: the window makes it one undo step. Without it, the part simply runs.
    std::function<void (const juce::String& presetName, const std::function<void()>& complete)> onComplete;

private:
    void timerCallback() override { poll(); }

    // Hands the waiting document to the engine, when the engine has let go of the load before; false when not yet.
    bool stage();
    bool loadNow (const juce::ValueTree& document, const juce::String& presetName, const juce::String& presetStyle);
    void complete();
    void drop();

    OndrelProcessor& processor;
    juce::ValueTree waitingDocument;
    juce::String waitingName, waitingStyle;
    bool staged = false; // the engine holds it, armed for the bar line
    std::atomic<bool> superseded { false }; // a state loaded on another thread came after it was put in place
    double askedAt = 0.0;

    JUCE_DECLARE_NON_COPYABLE (PendingLoad)
};
