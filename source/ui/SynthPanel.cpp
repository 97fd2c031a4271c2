/*
 * Builds the synth's knob panel. The constructor calls addGroup once per box, which appends that
 * group's knobs to one flat list and records where the group starts and how many knobs it has.
 * paint and resized both place things on the same equal-width columns from getKnobWidth, so each
 * painted box lines up with its own knobs. Each slider is tied to its parameter and gets a tooltip
 * with an example for that parameter's unit.
 */
#include "ui/SynthPanel.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/ParameterControl.h"

// The call order fixes the column order, left to right: 3, 4, 4, 2 and 1 knobs, 14 in all.
SynthPanel::SynthPanel (const ParameterReferences& p) : parameters (p)
{
    addGroup ("OSCILLATOR", Palette::synthAccent,
              { { "WAVE", p.oscWaveform }, { "TUNE", p.oscTune }, { "PULSE W.", p.oscPulseWidth } });
    addGroup ("FILTER", Palette::synthAccent,
              { { "CUTOFF", p.filterCutoff },
                { "RESO", p.filterResonance },
                { "ENV MOD", p.filterEnvMod },
                { "DRIVE", p.filterDrive } });
    addGroup ("ENVELOPE", Palette::synthAccent,
              { { "ATTACK", p.envAttack }, { "DECAY", p.envDecay }, { "SUSTAIN", p.envSustain }, { "RELEASE", p.envRelease } });
    addGroup ("ACID", Palette::drumAccent, { { "ACCENT", p.accentLevel }, { "SLIDE T.", p.slideTime } });
    addGroup ("FX", Palette::drumAccent, { { "DIST", p.synthDist } });
}

// Members go in reverse: the groups, then the knobs, each knob dropping its attachment before its slider.
SynthPanel::~SynthPanel() = default;

void SynthPanel::addGroup (const juce::String& name, juce::Colour colour, std::initializer_list<KnobSpec> knobSpecs)
{
    // The group is recorded before its knobs are pushed, so firstKnob is the index of its first
    // knob; FILTER gets first 3 and count 4.
    groups.push_back ({ name, colour, (int) knobs.size(), (int) knobSpecs.size() });

    for (const auto& [text, parameter] : knobSpecs)
    {
        auto knob = std::make_unique<Knob>();

        knob->slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 15);
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        addAndMakeVisible (knob->slider);

        knob->label.setText (text, juce::dontSendNotification);
        knob->label.setJustificationType (juce::Justification::centred);
        knob->label.setFont (makeFont (smallestTextHeight, false));
        addAndMakeVisible (knob->label);

        // The attachment is kept in the knob, so it is destroyed together with the slider it
        // drives.
        knob->attachment = ParameterControl::attach (parameter, knob->slider);

        const auto example = ValueText::exampleInput (parameters.unitOf (parameter));
        knob->slider.setTooltip (FineSlider::tooltipFor (text, example));

        knobs.push_back (std::move (knob));
    }
}

int SynthPanel::getKnobWidth() const noexcept
{
    // One equal column per knob across the whole panel, whatever the group.
    return getWidth() / juce::jmax (1, (int) knobs.size());
}

void SynthPanel::paint (juce::Graphics& g)
{
    const auto knobWidth = getKnobWidth();
    const auto h = (float) juce::jmax (0, getHeight());

    for (const auto& group : groups)
    {
        // Each box is inset 2 px from its columns on both sides: at 50 px, FILTER starts at x 152
        // and is 196 wide.
        const auto x = (float) (knobWidth * group.firstKnob + 2);
        const auto w = (float) juce::jmax (0, knobWidth * group.knobCount - 4);

        g.setColour (Palette::panel);
        g.fillRoundedRectangle (x, 0.0f, w, h, 4.0f);

        g.setColour (group.colour);
        g.setFont (makeFont (smallestTextHeight, true));
        g.drawText (group.name,
                    juce::Rectangle<float> (x + 6.0f, 2.0f, juce::jmax (0.0f, w - 12.0f),
                                            juce::jmin (12.0f, juce::jmax (0.0f, h - 4.0f))),
                    juce::Justification::centredLeft, true);
    }
}

void SynthPanel::resized()
{
    const auto knobWidth = getKnobWidth();
    const auto height = juce::jmax (0, getHeight());
    // The top 16 px hold the group caption, the next 12 px the knob labels, and the slider takes
    // the rest minus a 2 px gap; each part is clamped so a short panel gets no negative sizes.
    const auto caption = juce::jmin (16, height);
    const auto rest = height - caption;
    const auto labelHeight = juce::jmin (12, rest);

    for (const auto& group : groups)
    {
        for (int i = group.firstKnob; i < group.firstKnob + group.knobCount; ++i)
        {
            auto& knob = *knobs[(size_t) i];
            knob.label.setBounds (knobWidth * i, caption, knobWidth, labelHeight);
            // Each slider is inset 4 px on both sides of its column, inside the box's 2 px inset.
            knob.slider.setBounds (knobWidth * i + 4, caption + labelHeight, juce::jmax (0, knobWidth - 8),
                                   juce::jmax (0, rest - labelHeight - 2));
        }
    }
}
