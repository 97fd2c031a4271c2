#pragma once

#include "ui/FineSlider.h"
#include "ui/LevelMeterBar.h"
#include "ui/MasterMeter.h"
#include "ui/ParameterButton.h"
#include "engine/ParameterReferences.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// Eight channel strips (synth and seven drum groups) and the AUX settings of the two send effects, with a level meter
// beside each fader and the master's meters under the effects.
class MixerPanel : public juce::Component, private juce::Timer
{
public:
    using SliderAttachment = juce::SliderParameterAttachment;
    using ButtonAttachment = juce::ButtonParameterAttachment;

    struct StripControls
    {
        juce::Label nameLabel;
        FineSlider volumeSlider, panKnob, revKnob, dlyKnob;
        juce::Label panLabel, revLabel, dlyLabel;
        ParameterButton muteButton, soloButton;
        juce::TextButton outButton; // the plug-ins only: the strip plays on its own output
        std::unique_ptr<SliderAttachment> volumeAttachment, panAttachment, revAttachment, dlyAttachment;
        std::unique_ptr<ButtonAttachment> muteAttachment, soloAttachment;
    };

    static constexpr int numStrips = 8;
    static constexpr int auxWidth = 300;

    explicit MixerPanel (const ParameterReferences& parameters);
    ~MixerPanel() override;

    // Starts measuring and showing levels (30 times a second) until the panel goes; without it the meters rest.
    void attachMeters (LevelMeters& levels);

    // One look at the levels that came in over `seconds`; the timer calls it.
    void updateMeters (double seconds);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows each strip's OUT switch, beside its name (the plug-ins, which have an output per strip).
    void showOutputSwitches (bool shouldShow);

    std::array<StripControls, numStrips> strips;

    FineSlider reverbSizeKnob, reverbDampKnob, delayTimeKnob, delayFeedbackKnob;
    juce::Label sizeLabel, dampLabel, timeLabel, feedbackLabel;
    std::unique_ptr<SliderAttachment> reverbSizeAttachment, reverbDampAttachment, delayTimeAttachment,
        delayFeedbackAttachment;

    std::array<LevelMeterBar, numStrips> stripMeters;
    MasterMeter masterMeter;
    std::array<MeterBallistics, LevelMeters::numChannels> ballistics;
    std::array<MeterBallistics, LevelMeters::numStages> stageBallistics;

private:
    int getStripWidth() const noexcept;
    void timerCallback() override;
    void clearClips();

    LevelMeters* meters = nullptr;
    double lastUpdate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerPanel)
};
