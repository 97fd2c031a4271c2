#pragma once

#include "engine/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The preset list that drops down from the preset's name: the factory library under its styles, then the user's
// own presets, narrowed by a search on their names. A click on a preset or the Up and Down keys load it; Return or
// Escape closes the list.
class PresetBrowser : public juce::Component, private juce::ListBoxModel, private juce::KeyListener
{
public:
    static constexpr int width = 320;
    static constexpr int height = 440;

    // The small previous / next buttons beside the preset's name: a triangle pointing the way they step.
    class Arrow : public juce::Button
    {
    public:
        Arrow (const juce::String& name, bool pointsLeft) : juce::Button (name), left (pointsLeft) {}
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        bool left;
    };

    // Runs onClick when the component it listens to is clicked (the preset's name opens the list).
    struct ClickListener : juce::MouseListener
    {
        std::function<void()> onClick;
        void mouseUp (const juce::MouseEvent& e) override
        {
            if (e.mouseWasClicked() && onClick)
                onClick();
        }
    };

    explicit PresetBrowser (PresetLibrary& library);
    ~PresetBrowser() override;

    std::function<void (const PresetLibrary::Entry&)> onLoad;
    std::function<void()> onClose;

    // Looks for the user's files again and shows the list afresh, with the current preset marked.
    void refresh();

    // The library entry to mark (the one playing, or the one waiting for the bar line), or -1.
    void setCurrent (int entryIndex);

    // Narrows the list to the names that hold every word, as typing into the search box does.
    void search (const juce::String& text);

    // Loads the next (1) or previous (-1) preset of the list as it shows; false when there is none.
    bool step (int direction);

    // The library entries the list shows, in order.
    std::vector<int> shownEntries() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    juce::Label titleLabel;
    juce::TextButton closeButton { "X" };
    juce::TextEditor searchBox;
    juce::ListBox list;

private:
    struct Row
    {
        juce::String text;
        int entry = -1; // -1: a style's heading
    };

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    using juce::Component::keyPressed;

    void rebuildRows();
    void load (int row);
    int rowOfEntry (int entry) const;

    PresetLibrary& library;
    std::vector<Row> rows;
    int current = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
