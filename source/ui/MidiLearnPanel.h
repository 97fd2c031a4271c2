#pragma once

#include "engine/MidiLearn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The small window of MIDI learn: every controller mapped to a control, each with FORGET, and FORGET ALL. It drops
// down over the window like the patterns view and closes with X or Esc.
class MidiLearnPanel : public juce::Component
{
public:
    static constexpr int width = 420;
    static constexpr int height = 300;

    explicit MidiLearnPanel (MidiLearn& learn);

    std::function<void()> onClose;

    // Reads the mappings again.
    void update();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One row per mapping, "CC 74" and the parameter's name; forgetRow does what the row's FORGET does.
    int getNumRows() const noexcept { return (int) rows.size(); }
    juce::String getRowText (int row) const;
    void forgetRow (int row);

private:
    struct Row final : juce::Component
    {
        int controller = -1;
        juce::Label controllerLabel, nameLabel;
        juce::TextButton forgetButton { "FORGET" };
        void resized() override;
    };

    MidiLearn& learn;
    juce::Label titleLabel, hintLabel, emptyLabel;
    juce::TextButton closeButton { "X" };
    juce::TextButton forgetAllButton { "FORGET ALL" };
    juce::Viewport view;
    juce::Component list;
    std::vector<std::unique_ptr<Row>> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnPanel)
};
