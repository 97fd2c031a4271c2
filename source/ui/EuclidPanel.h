#pragma once

#include "session/PatternGenerators.h"
#include "ui/PatternValueBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The pop-up behind the drum caption's EUCLID: a row of the selected drum pattern, the hits to spread evenly over
// its length and how many steps to turn them. Every change shows at once; all changes to one row while the pop-up
// is open are one undo step.
class EuclidPanel : public juce::Component
{
public:
    static constexpr int width = 236;
    static constexpr int height = 92;

    EuclidPanel (PatternGenerators& generators, int row);

    void selectRow (int row);
    std::function<void (int row)> onRowChosen;
    int getRow() const noexcept { return rowBox.getSelectedItemIndex(); }

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::Label title;
    juce::ComboBox rowBox;
    PatternValueBox hitsBox { "HITS", 0, 16, "Hits spread as evenly as they go over the pattern's length" };
    PatternValueBox rotateBox { "ROTATE", 0, 15, "Steps every hit moves later, round the end" };

private:
    void apply();

    PatternGenerators& generators;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EuclidPanel)
};
