#pragma once

#include "engine/LevelMeters.h"
#include "engine/MeterBallistics.h"
#include "ui/LevelMeterBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The master's meters below the send effects: left and right (peak, RMS, hold) on one dB scale, and how many dB the
// limiter (and the glue stage, where there is one) takes off, each with its figure. A click clears every clip mark.
class MasterMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr float reductionRange = 12.0f; // dB across the whole gain-reduction bar

    MasterMeter();

    void show (const MeterBallistics& left, const MeterBallistics& right,
               const std::array<MeterBallistics, LevelMeters::numStages>& stages,
               const std::array<bool, LevelMeters::numStages>& stagesPresent);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onClearClips;

    LevelMeterBar leftBar, rightBar;

    // What the gain-reduction bars show, for tests that look at it.
    float getReduction (LevelMeters::Stage stage) const noexcept { return reductions[(size_t) stage]; }

private:
    juce::Rectangle<int> reductionArea (int stage) const;

    juce::Rectangle<int> scaleArea;

    std::array<float, LevelMeters::numStages> reductions {};
    std::array<bool, LevelMeters::numStages> present { true, false };
};
