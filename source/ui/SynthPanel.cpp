#include "SynthPanel.h"

#include "Fonts.h"
#include "Palette.h"
#include "ValueText.h"

SynthPanel::SynthPanel (juce::AudioProcessorValueTreeState& parameters)
{
    addGroup (parameters, "OSCILLATOR", Palette::synthAccent,
              { { "WAVE", "osc_waveform" }, { "TUNE", "osc_tune" }, { "PULSE W.", "osc_pulsewidth" } });
    addGroup (parameters, "FILTER", Palette::synthAccent,
              { { "CUTOFF", "filter_cutoff" },
                { "RESO", "filter_resonance" },
                { "ENV MOD", "filter_envmod" },
                { "DRIVE", "filter_drive" } });
    addGroup (parameters, "ENVELOPE", Palette::synthAccent,
              { { "ATTACK", "env_attack" },
                { "DECAY", "env_decay" },
                { "SUSTAIN", "env_sustain" },
                { "RELEASE", "env_release" } });
    addGroup (parameters, "ACID", Palette::drumAccent, { { "ACCENT", "accent_level" }, { "SLIDE T.", "slide_time" } });
    addGroup (parameters, "FX", Palette::drumAccent, { { "DIST", "synth_dist" } });
}

// Members go in reverse: the groups, then the knobs, each knob dropping its attachment before its slider.
SynthPanel::~SynthPanel() = default;

void SynthPanel::addGroup (juce::AudioProcessorValueTreeState& parameters, const juce::String& name,
                           juce::Colour colour, std::initializer_list<KnobSpec> knobSpecs)
{
    groups.push_back ({ name, colour, (int) knobs.size(), (int) knobSpecs.size() });

    for (const auto& [text, parameterId] : knobSpecs)
    {
        auto knob = std::make_unique<Knob>();

        knob->slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 15);
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
        addAndMakeVisible (knob->slider);

        knob->label.setText (text, juce::dontSendNotification);
        knob->label.setJustificationType (juce::Justification::centred);
        knob->label.setFont (makeFont (10.0f, false));
        addAndMakeVisible (knob->label);

        knob->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            parameters, parameterId, knob->slider);

        const auto unit = ValueText::unitOf (parameterId);
        ValueText::applyTo (knob->slider, unit);
        knob->slider.setTooltip (FineSlider::tooltipFor (text, ValueText::exampleInput (unit)));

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
        const auto x = (float) (knobWidth * group.firstKnob + 2);
        const auto w = (float) juce::jmax (0, knobWidth * group.knobCount - 4);

        g.setColour (Palette::panel);
        g.fillRoundedRectangle (x, 0.0f, w, h, 4.0f);

        g.setColour (group.colour);
        g.setFont (makeFont (10.0f, true));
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
    const auto caption = juce::jmin (16, height);
    const auto rest = height - caption;
    const auto labelHeight = juce::jmin (12, rest);

    for (const auto& group : groups)
    {
        for (int i = group.firstKnob; i < group.firstKnob + group.knobCount; ++i)
        {
            auto& knob = *knobs[(size_t) i];
            knob.label.setBounds (knobWidth * i, caption, knobWidth, labelHeight);
            knob.slider.setBounds (knobWidth * i + 4, caption + labelHeight, juce::jmax (0, knobWidth - 8),
                                   juce::jmax (0, rest - labelHeight - 2));
        }
    }
}
