#pragma once

#include "engine/PresetContent.h"
#include "engine/PresetLibrary.h"
#include "session/EditHistory.h"
#include "ui/PresetBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class OndrelProcessor;

// The presets in the transport bar: the preset's name (a label the window owns and places), two arrows in its right
// end that step through the library, and the list that drops down when the name is clicked. It loads presets - at the
// bar line while the sequencer plays (see PendingLoad), each as one undo step - marks the name while the preset has
// been changed, and says where SAVE should start. Message thread.
class PresetNavigator
{
public:
    PresetNavigator (OndrelProcessor& processor, EditHistory& history, juce::Label& nameLabel);
    ~PresetNavigator();

    // After every load, once its state is in place: the window shows what the bank holds now.
    std::function<void()> onLoaded;
    // The list is about to drop down: the window closes what would overlap it.
    std::function<void()> onListOpening;

    // Places the arrows in the right end of the name's room and the list below the transport bar.
    void layOut();

    // The window's timer: the name and the mark follow what plays.
    void timerTick();

    // The window's own changes of the preset's name (INIT, a save) and a state loaded from outside (a host, an undo):
    // the mark compares with that preset from now on.
    void nameChanged (const juce::String& name, const juce::String& style);
    void stateReplaced();

    // Loads a preset document under a name as one undo step, at the bar line while playing; false when the
    // instrument refuses it.
    bool load (const juce::ValueTree& document, const juce::String& name, const juce::String& style);
    void load (const PresetLibrary::Entry& entry);

    // The previous (-1) or next (1) preset of the library, round the ends.
    void step (int direction);

    void setListVisible (bool shouldBeVisible);
    bool isListVisible() const { return browser.isVisible(); }

    // Up and Down step through the open list, Return and Esc close it; false for any other key.
    bool keyPressed (const juce::KeyPress& key);

    // Where SAVE's dialog starts: the current preset's own file, a copy of a factory preset in the user folder, or
    // "My Preset.ondrel" there.
    juce::File fileToOffer() const;

    // Where Ctrl+S saves without asking: the user's own preset that plays, or the user copy of a factory preset while
    // there is none yet. Nothing for a new preset (INIT, one loaded from elsewhere, one waiting for its bar line).
    juce::File fileToSaveOver() const;

    // The preset has changes that were not saved (the mark beside its name).
    bool isModified() const;

    // A preset saved: one of the user's own when it went into the user folder.
    void saved (const juce::File& file);

    // The library entry of the preset playing (or waiting for its bar line), or -1.
    int currentIndex() const;

    PresetLibrary library;
    PresetBrowser browser { library };
    PresetBrowser::Arrow previousButton { "Previous preset", true }, nextButton { "Next preset", false };

private:
    void compareWithCurrentPreset();
    void showName();

    OndrelProcessor& processor;
    EditHistory& history;
    juce::Label& nameLabel;
    PresetBrowser::ClickListener nameClicks;
    PresetContent loadedContent;   // the preset as last loaded or saved, for the mark
    juce::ValueTree waitingBefore; // the whole state when a load that waits for the bar line was asked for
    int checkCountdown = 0;

    JUCE_DECLARE_NON_COPYABLE (PresetNavigator)
};
