/*
 * Shows one drum voice's controls as a name and four bar sliders, each bound to one of that
 * voice's parameters through an attachment. showVoice() rebinds all four sliders when the shown
 * voice changes. It also hides TONE where the voice has no tone parameter and sets the name and
 * tooltips from the voice. The constructor styles the controls once and starts on the kick.
 */
#include "ui/DrumVoiceStrip.h"

#include "ui/DrumPanel.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/ParameterControl.h"

namespace
{
// What the tone does, per voice, for its tooltip.
juce::String toneMeaning (DrumInstrument voice)
{
    // Maracas and Claves fall through to the plain caption returned below.
    switch (voice)
    {
        case DrumInstrument::Kick:
        case DrumInstrument::LowTom:
        case DrumInstrument::MidTom:
        case DrumInstrument::HighTom:
        case DrumInstrument::LowConga:
        case DrumInstrument::MidConga:
        case DrumInstrument::HighConga: return "TONE (pitch sweep)";
        case DrumInstrument::Snare:
        case DrumInstrument::Rimshot: return "TONE (body / noise)";
        case DrumInstrument::Clap: return "TONE (bursts / tail)";
        case DrumInstrument::ClosedHat:
        case DrumInstrument::OpenHat:
        case DrumInstrument::Cymbal:
        case DrumInstrument::Cowbell: return "TONE (brightness)";
        case DrumInstrument::Maracas:
        case DrumInstrument::Claves: break;
    }
    return "TONE";
}
} // namespace

DrumVoiceStrip::DrumVoiceStrip (const ParameterReferences& parametersToUse) : parameters (parametersToUse)
{
    name.setFont (makeFont (11.0f, true));
    name.setJustificationType (juce::Justification::centredRight);
    name.setColour (juce::Label::textColourId, Palette::drumAccent);
    addAndMakeVisible (name);

    for (int i = 0; i < numControls; ++i)
    {
        auto& caption = captionLabels[(size_t) i];
        caption.setText (captions[i], juce::dontSendNotification);
        caption.setFont (makeFont (smallestTextHeight, false));
        caption.setJustificationType (juce::Justification::centredRight);
        caption.setColour (juce::Label::textColourId, Palette::text.withAlpha (0.7f));
        // Without the usual border "DECAY" fits its narrow place a little squeezed instead of shrunk.
        caption.setBorderSize ({ 1, 0, 1, 3 });
        caption.setMinimumHorizontalScale (0.8f);
        addAndMakeVisible (caption);

        auto& slider = sliders[(size_t) i];
        slider.setSliderStyle (juce::Slider::LinearBar);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 0, 0);
        slider.setColour (juce::Slider::trackColourId, Palette::drumAccent.withAlpha (0.55f));
        addAndMakeVisible (slider);
    }

    showVoice (DrumInstrument::Kick);
}

void DrumVoiceStrip::showVoice (DrumInstrument newVoice)
{
    // An out-of-range voice is clamped to the nearest valid index before it picks the parameter
    // set, and the stored voice is the clamped one.
    const auto index = juce::jlimit (0, numDrumInstruments - 1, static_cast<int> (newVoice));
    voice = static_cast<DrumInstrument> (index);
    const auto& controls = parameters.drumVoices[(size_t) index];
    name.setText (DrumPanel::rowName (voice), juce::dontSendNotification);

    // Tune, decay and level are referenced members; tone is a pointer that may be null, which
    // hides that control and its caption.
    juce::RangedAudioParameter* targets[numControls] { &controls.tune, &controls.decay, &controls.level, controls.tone };
    for (int i = 0; i < numControls; ++i)
    {
        auto& slider = sliders[(size_t) i];
        auto& attachment = attachments[(size_t) i];
        // The old attachment is dropped first, so the slider stops driving the previous voice's
        // parameter, also when this control ends up hidden.
        attachment.reset();

        const bool shown = targets[i] != nullptr;
        slider.setVisible (shown);
        captionLabels[(size_t) i].setVisible (shown);
        if (! shown)
            continue;

        attachment = ParameterControl::attach (*targets[i], slider);
        const auto example = ValueText::exampleInput (parameters.unitOf (*targets[i]));
        // Index 3 is TONE, whose tooltip says what it does on this voice.
        const auto what = i == 3 ? toneMeaning (voice) : juce::String (captions[i]);
        slider.setTooltip (FineSlider::tooltipFor (DrumPanel::rowName (voice) + " " + what, example));
    }
}

void DrumVoiceStrip::resized()
{
    auto area = getLocalBounds();
    name.setBounds (area.removeFromLeft (56));

    // The rest shared by the four controls: a caption and a value bar each.
    const auto each = area.getWidth() / numControls;
    // Each control gets an equal share of what the name leaves: with 400 px left, 100 px each,
    // split into a 3 px gap, a 32 px caption and a 65 px bar that loses 2 px top and bottom.
    for (int i = 0; i < numControls; ++i)
    {
        auto control = area.removeFromLeft (each);
        control.removeFromLeft (3);
        captionLabels[(size_t) i].setBounds (control.removeFromLeft (32));
        sliders[(size_t) i].setBounds (control.reduced (0, 2));
    }
}
