/*
 * Builds the mixer. Each of numStrips equal strips holds a name, mute and solo, a fader with a
 * LevelMeterBar beside it, pan and send knobs, and an OUT switch that is hidden until asked for.
 * An aux box of auxWidth on the right holds the reverb and delay knobs above the MasterMeter.
 * Every control is attached to its parameter through ParameterControl::attach and given a tooltip.
 * Metering starts only with attachMeters: a 30 Hz timer then takes levels from LevelMeters and
 * runs them through MeterBallistics using the elapsed time. The results go to the strip meters and
 * the master meter.
 */
#include "ui/MixerPanel.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/ParameterControl.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace
{

// A tooltip that tells how to drag and what may be typed.
void explainTyping (FineSlider& slider, ValueText::Unit unit, const juce::String& name, bool typeable)
{
    // Only controls that accept typing get an example input in their tooltip; the small strip
    // knobs get only the drag hint.
    slider.setTooltip (FineSlider::tooltipFor (name, typeable ? ValueText::exampleInput (unit) : juce::String()));
}

// The small strip knobs have no room for a box: their caption carries the value ("PAN L 20 %").
void showValueInCaption (juce::Slider& knob, juce::Label& caption, const juce::String& name)
{
    // The knob and the caption are captured by reference, so both must live as long as the knob's
    // callback; here they are members of the same strip.
    knob.onValueChange = [&knob, &caption, name]
    {
        caption.setText (name + " " + knob.getTextFromValue (knob.getValue()), juce::dontSendNotification);
    };
    // Called once straight away, after the attachment has set the value, so the caption shows the
    // value before the first change.
    knob.onValueChange();
}
} // namespace

MixerPanel::MixerPanel (const ParameterReferences& parameters)
{
    for (int k = 0; k < numStrips; ++k)
    {
        auto& s = strips[(size_t) k];
        // Only the synth strip is green; the drum groups share the drum colour.
        const auto colour = k == 0 ? Palette::synthAccent : Palette::drumAccent;

        s.nameLabel.setText (stripNames[(size_t) k], juce::dontSendNotification);
        s.nameLabel.setJustificationType (juce::Justification::centred);
        s.nameLabel.setFont (makeFont (11.0f, true));
        s.nameLabel.setColour (juce::Label::textColourId, colour);
        addAndMakeVisible (s.nameLabel);

        s.volumeSlider.setSliderStyle (juce::Slider::LinearVertical);
        s.volumeSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 15);
        s.volumeSlider.setColour (juce::Slider::thumbColourId, colour);
        addAndMakeVisible (s.volumeSlider);

        // Binds each knob and its caption by reference to a caption text and an arc colour, so one
        // loop styles all three.
        const std::tuple<juce::Slider&, juce::Label&, const char*, juce::Colour> knobs[] {
            { s.panKnob, s.panLabel, "PAN", Palette::text },
            { s.revKnob, s.revLabel, "REV", Palette::synthAccent },
            { s.dlyKnob, s.dlyLabel, "DLY", Palette::synthAccent },
        };

        for (auto& [knob, label, text, fill] : knobs)
        {
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
            // No room for a text box: the value shows in a bubble while dragging or hovering.
            knob.setPopupDisplayEnabled (true, true, this, 2000);
            addAndMakeVisible (knob);

            label.setText (text, juce::dontSendNotification);
            // The smallest text of the window: no smaller, so it still reads with the window scaled down to 85 %.
            label.setFont (makeFont (smallestTextHeight));
            label.setBorderSize ({ 0, 1, 0, 1 });
            label.setJustificationType (juce::Justification::centred);
            addAndMakeVisible (label);
        }

        s.muteButton.setButtonText ("M");
        s.muteButton.setClickingTogglesState (true);
        s.muteButton.setColour (juce::TextButton::buttonOnColourId, Palette::mute);
        addAndMakeVisible (s.muteButton);

        s.soloButton.setButtonText ("S");
        s.soloButton.setClickingTogglesState (true);
        s.soloButton.setColour (juce::TextButton::buttonOnColourId, Palette::playhead);
        addAndMakeVisible (s.soloButton);

        const auto& strip = parameters.strips[(size_t) k];
        // The attachments are kept in the strip, so they keep the controls and parameters in step
        // for as long as the panel lives.
        s.volumeAttachment = ParameterControl::attach (strip.volume, s.volumeSlider);
        s.panAttachment = ParameterControl::attach (strip.pan, s.panKnob);
        s.revAttachment = ParameterControl::attach (strip.reverbSend, s.revKnob);
        s.dlyAttachment = ParameterControl::attach (strip.delaySend, s.dlyKnob);
        s.muteAttachment = ParameterControl::attach (strip.mute, s.muteButton);
        s.soloAttachment = ParameterControl::attach (strip.solo, s.soloButton);

        const juce::String name = stripNames[(size_t) k];
        explainTyping (s.volumeSlider, parameters.unitOf (strip.volume), name + " VOLUME", true);
        explainTyping (s.panKnob, parameters.unitOf (strip.pan), name + " PAN", false);
        explainTyping (s.revKnob, parameters.unitOf (strip.reverbSend), name + " REVERB SEND", false);
        explainTyping (s.dlyKnob, parameters.unitOf (strip.delaySend), name + " DELAY SEND", false);
        showValueInCaption (s.panKnob, s.panLabel, "PAN");
        showValueInCaption (s.revKnob, s.revLabel, "REV");
        showValueInCaption (s.dlyKnob, s.dlyLabel, "DLY");
        s.muteButton.setTooltip ("Mute " + name);
        s.soloButton.setTooltip ("Solo " + name);

        s.outButton.setButtonText ("OUT");
        s.outButton.setClickingTogglesState (true);
        s.outButton.setColour (juce::TextButton::buttonOnColourId, colour.darker (0.4f));
        // addChildComponent leaves the switch hidden until showOutputSwitches(true) is called.
        addChildComponent (s.outButton);

        // Beside the fader's track, under the fader, which keeps the clicks.
        auto& meter = stripMeters[(size_t) k];
        meter.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (meter);
        meter.toBack();
    }

    // Clearing goes through the ballistics, not just the bars, so the clip does not come back on
    // the next tick.
    masterMeter.onClearClips = [this] { clearClips(); };
    masterMeter.setTooltip ("Master level (peak, RMS and hold) and the gain the limiter takes off. Click to clear the clip marks");
    addAndMakeVisible (masterMeter);

    const std::tuple<juce::Slider&, juce::Label&, const char*> aux[] {
        { reverbSizeKnob, sizeLabel, "SIZE" },
        { reverbDampKnob, dampLabel, "DAMP" },
        { delayTimeKnob, timeLabel, "TIME" },
        { delayFeedbackKnob, feedbackLabel, "FEEDBACK" },
    };

    for (auto& [knob, label, text] : aux)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 15);
        addAndMakeVisible (knob);

        label.setText (text, juce::dontSendNotification);
        label.setFont (makeFont (smallestTextHeight));
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    reverbSizeAttachment = ParameterControl::attach (parameters.reverbSize, reverbSizeKnob);
    reverbDampAttachment = ParameterControl::attach (parameters.reverbDamp, reverbDampKnob);
    delayTimeAttachment = ParameterControl::attach (parameters.delayTime, delayTimeKnob);
    delayFeedbackAttachment = ParameterControl::attach (parameters.delayFeedback, delayFeedbackKnob);

    explainTyping (reverbSizeKnob, parameters.unitOf (parameters.reverbSize), "REVERB SIZE", true);
    explainTyping (reverbDampKnob, parameters.unitOf (parameters.reverbDamp), "REVERB DAMPING", true);
    explainTyping (delayFeedbackKnob, parameters.unitOf (parameters.delayFeedback), "DELAY FEEDBACK", true);
    // The delay time gets no typing example, only the name and the drag hint.
    delayTimeKnob.setTooltip (FineSlider::tooltipFor ("DELAY TIME (note length)"));
}

void MixerPanel::showOutputSwitches (bool shouldShow)
{
    for (auto& s : strips)
        s.outButton.setVisible (shouldShow);
    // Laying out again lets the name row give up, or win back, 30 px on each side.
    resized();
}

MixerPanel::~MixerPanel()
{
    // unwatch runs only if attachMeters ran, pairing it with the one watch call.
    if (meters != nullptr)
        meters->unwatch();
}

void MixerPanel::attachMeters (LevelMeters& levels)
{
    // A second call is ignored, so watch is never called twice and the first LevelMeters stays in
    // use.
    if (meters != nullptr)
        return;

    meters = &levels;
    meters->watch();
    // Whatever came in before the panel looked is not shown.
    for (int channel = 0; channel < LevelMeters::numChannels; ++channel)
        meters->take (channel);
    for (int stage = 0; stage < LevelMeters::numStages; ++stage)
        meters->takeLowestGain ((LevelMeters::Stage) stage);
    // lastUpdate is set just before the timer starts, so the first tick measures about 1/30 s
    // rather than the time since the panel was made.
    lastUpdate = juce::Time::getMillisecondCounterHiRes();
    startTimerHz (30);
}

void MixerPanel::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // Passing the real elapsed time, about 0.033 s at 30 Hz, keeps the decay rate steady even when
    // ticks arrive late.
    updateMeters ((now - lastUpdate) / 1000.0);
    lastUpdate = now;
}

void MixerPanel::updateMeters (double seconds)
{
    if (meters == nullptr)
        return;

    // Channels are indexed so that the first numStrips are the strips and masterLeft and
    // masterRight are the master's two sides, as used below.
    for (int channel = 0; channel < LevelMeters::numChannels; ++channel)
        ballistics[(size_t) channel].update (meters->take (channel), seconds);

    std::array<bool, LevelMeters::numStages> present {};
    for (int stage = 0; stage < LevelMeters::numStages; ++stage)
    {
        const auto which = (LevelMeters::Stage) stage;
        present[(size_t) stage] = meters->hasStage (which);
        // Every stage's ballistics are updated whether or not the stage is present; present only
        // decides whether the master meter draws its row.
        stageBallistics[(size_t) stage].updateGain (meters->takeLowestGain (which), seconds);
    }

    for (int k = 0; k < numStrips; ++k)
        stripMeters[(size_t) k].show (ballistics[(size_t) k]);
    masterMeter.show (ballistics[LevelMeters::masterLeft], ballistics[LevelMeters::masterRight], stageBallistics, present);
}

void MixerPanel::clearClips()
{
    for (auto& b : ballistics)
        b.clearClip();
    // Zero seconds means no decay happens: the cleared clip flags reach the bars and the master
    // meter at once.
    updateMeters (0.0);
}

// Integer division leaves any remainder unused. For example, 503 px and 4 strips give 125 px each,
// with 3 px left over.
int MixerPanel::getStripWidth() const noexcept { return std::max (0, getWidth() - auxWidth) / numStrips; }

void MixerPanel::paint (juce::Graphics& g)
{
    const int stripWidth = getStripWidth();
    const int height = std::max (0, getHeight());

    g.setColour (Palette::panel);
    for (int k = 0; k < numStrips; ++k)
        g.fillRoundedRectangle ((float) (2 + k * stripWidth), 0.0f, (float) std::max (0, stripWidth - 4), (float) height,
                                4.0f);

    const auto aux = getLocalBounds().removeFromRight (auxWidth);
    const int boxWidth = std::max (0, aux.getWidth() - 4);
    const int boxHeight = std::max (0, aux.getHeight());
    g.fillRoundedRectangle ((float) (aux.getX() + 2), (float) aux.getY(), (float) boxWidth, (float) boxHeight, 4.0f);

    g.setFont (makeFont (smallestTextHeight, true));
    g.setColour (Palette::synthAccent);
    const int inner = std::max (0, boxWidth - 12);
    const int half = inner / 2;
    // Each caption is at most 14 px high and shrinks on a very short panel. The two captions split
    // the inner width in halves, over the two reverb and two delay knob columns.
    const int captionHeight = std::min (14, std::max (0, boxHeight - 4));
    g.drawText ("REVERB  (SEND REV)", aux.getX() + 8, aux.getY() + 2, half, captionHeight,
                juce::Justification::centredLeft, true);
    g.drawText ("DELAY  (SEND DLY)", aux.getX() + 8 + half, aux.getY() + 2, inner - half, captionHeight,
                juce::Justification::centredLeft, true);
}

void MixerPanel::resized()
{
    const int stripWidth = getStripWidth();

    for (int k = 0; k < numStrips; ++k)
    {
        auto& s = strips[(size_t) k];
        // Each strip's area is its column, less 6 px on each side and 4 px at the top and bottom.
        auto area = juce::Rectangle<int> (k * stripWidth, 0, stripWidth, getHeight()).reduced (6, 4);
        const int half = area.getWidth() / 2;

        auto nameRow = area.removeFromTop (16);
        if (s.outButton.isVisible())
        {
            // The name stays centred between the switch and as much room on its other side.
            s.outButton.setBounds (nameRow.removeFromRight (30).reduced (1, 1));
            nameRow.removeFromLeft (30);
        }
        s.nameLabel.setBounds (nameRow);

        auto row = area.removeFromTop (20);
        s.muteButton.setBounds (row.removeFromLeft (half).reduced (2, 1));
        s.soloButton.setBounds (row.reduced (2, 1));

        area.removeFromTop (4);
        // The left half holds the three knobs and the right half the fader.
        auto knobColumn = area.removeFromLeft (half);
        s.volumeSlider.setBounds (area);

        // Right of the fader's thumb, from its highest to its lowest point, clear of the value box.
        const auto fader = s.volumeSlider.getBounds();
        // The meter is 6 px wide and sits 12 px right of the fader's centre. Its height leaves out
        // the 15 px value box and another 8 px, so a 200 px fader gets a 177 px meter.
        stripMeters[(size_t) k].setBounds (fader.getCentreX() + 12, fader.getY() + 4, 6,
                                           std::max (0, fader.getHeight() - 15 - 8));

        // The knob column splits into three equal slots. Each holds an 11 px caption and a square
        // knob no wider than half the strip.
        const int third = knobColumn.getHeight() / 3;
        const std::pair<juce::Slider&, juce::Label&> knobs[] {
            { s.panKnob, s.panLabel }, { s.revKnob, s.revLabel }, { s.dlyKnob, s.dlyLabel }
        };

        for (auto& [knob, label] : knobs)
        {
            auto slot = knobColumn.removeFromTop (third);
            label.setBounds (slot.removeFromTop (11));
            const int side = std::min (half, slot.getHeight());
            knob.setBounds (slot.withSizeKeepingCentre (side, side));
        }
    }

    auto aux = getLocalBounds().removeFromRight (auxWidth).reduced (6, 4);
    aux.removeFromTop (16);
    // The aux box has four equal columns: size and damping, then delay time and feedback. The knob
    // row is 100 px high, and the master meter takes what is left below it.
    const int columnWidth = aux.getWidth() / 4;
    const auto knobRow = aux.removeFromTop (100);
    const int labelHeight = std::min (12, knobRow.getHeight());

    const std::pair<juce::Slider&, juce::Label&> columns[] {
        { reverbSizeKnob, sizeLabel }, { reverbDampKnob, dampLabel },
        { delayTimeKnob, timeLabel }, { delayFeedbackKnob, feedbackLabel },
    };

    for (int c = 0; c < 4; ++c)
    {
        const int x = aux.getX() + c * columnWidth;
        columns[c].second.setBounds (x, knobRow.getY(), columnWidth, labelHeight);
        // The label sits at the top of the column and the knob fills the rest, inset 2 px on each
        // side.
        columns[c].first.setBounds (x + 2, knobRow.getY() + labelHeight, std::max (0, columnWidth - 4),
                                    std::max (0, knobRow.getHeight() - labelHeight));
    }

    // The 6 px trimmed from the top separates the master meter from the knob row.
    masterMeter.setBounds (aux.withTrimmedTop (6));
}
