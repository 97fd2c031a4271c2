/*
 * Checks the mixer panel on its own, outside the editor, with a prepared processor supplying the
 * parameters it binds to. The tests cover its layout at the editor's size and at a narrow width,
 * its names and colours, and how buttons and knobs track parameter values in both directions. They
 * also check the level meters: their placement relative to the faders, and that the engine
 * measures levels only while a panel is attached.
 */
#include "support/ComponentTesting.h"
#include "support/ProcessorFixture.h"
#include "ui/LookAndFeel_Ondrel.h"
#include "ui/MixerPanel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
// The panel as the editor places it: 1388 x 220 under the MIXER caption.
struct MixerPanelTest : ::testing::Test
{
    // The look-and-feel is set before the size, so the layout done on resizing already uses it.
    MixerPanelTest()
    {
        panel.setLookAndFeel (&lookAndFeel);
        panel.setSize (1388, 220);
    }

    ~MixerPanelTest() override { panel.setLookAndFeel (nullptr); }

    // fixture is declared first because panel is built from fixture.params.
    PreparedProcessor fixture;
    LookAndFeel_Ondrel lookAndFeel;
    MixerPanel panel { fixture.params };
};
} // namespace

TEST_F (MixerPanelTest, ControlsSitAtTheDesignGeometry)
{
    // stripWidth = (1388 - 300) / 8 = 136; strip 7 is strip 0 moved 7 x 136 = 952 to the right.
    const auto& first = panel.strips[0];
    const auto& last = panel.strips[7];

    const std::pair<const juce::Component*, juce::Rectangle<int>> table[] {
        { &first.nameLabel, { 6, 4, 124, 16 } },
        { &first.muteButton, { 8, 21, 58, 18 } },
        { &first.soloButton, { 70, 21, 58, 18 } },
        { &first.panLabel, { 6, 44, 62, 11 } },
        { &first.panKnob, { 14, 55, 46, 46 } },
        { &first.revLabel, { 6, 101, 62, 11 } },
        { &first.revKnob, { 14, 112, 46, 46 } },
        { &first.dlyLabel, { 6, 158, 62, 11 } },
        { &first.dlyKnob, { 14, 169, 46, 46 } },
        { &first.volumeSlider, { 68, 44, 62, 172 } },
        { &last.nameLabel, { 958, 4, 124, 16 } },
        { &last.muteButton, { 960, 21, 58, 18 } },
        { &last.soloButton, { 1022, 21, 58, 18 } },
        { &last.panKnob, { 966, 55, 46, 46 } },
        { &last.revKnob, { 966, 112, 46, 46 } },
        { &last.dlyLabel, { 958, 158, 62, 11 } },
        { &last.dlyKnob, { 966, 169, 46, 46 } },
        { &last.volumeSlider, { 1020, 44, 62, 172 } },
        { &panel.sizeLabel, { 1094, 20, 72, 12 } },
        { &panel.dampLabel, { 1166, 20, 72, 12 } },
        { &panel.timeLabel, { 1238, 20, 72, 12 } },
        { &panel.feedbackLabel, { 1310, 20, 72, 12 } },
        { &panel.reverbSizeKnob, { 1096, 32, 68, 88 } },
        { &panel.reverbDampKnob, { 1168, 32, 68, 88 } },
        { &panel.delayTimeKnob, { 1240, 32, 68, 88 } },
        { &panel.delayFeedbackKnob, { 1312, 32, 68, 88 } },
    };

    for (const auto& [component, expected] : table)
        EXPECT_EQ (expected, component->getBounds()) << component->getName() << " " << (const void*) component;
}

TEST_F (MixerPanelTest, StripsAndAuxShowTheirNamesAndColours)
{
    const char* names[] { "SYNTH", "KICK", "SNARE", "HATS", "CLAP", "TOMS", "CYMBAL", "PERC" };

    for (size_t k = 0; k < 8; ++k)
    {
        const auto& s = panel.strips[k];
        // Only strip 0, the synth, takes the synth accent; the seven drum strips share the drum
        // accent.
        const auto stripColour = k == 0 ? Palette::synthAccent : Palette::drumAccent;
        SCOPED_TRACE (names[k]);

        EXPECT_EQ (juce::String (names[k]), s.nameLabel.getText());
        EXPECT_EQ (stripColour, s.nameLabel.findColour (juce::Label::textColourId));
        EXPECT_EQ (stripColour, s.volumeSlider.findColour (juce::Slider::thumbColourId));
        EXPECT_EQ (Palette::text, s.panKnob.findColour (juce::Slider::rotarySliderFillColourId));
        EXPECT_EQ (Palette::synthAccent, s.dlyKnob.findColour (juce::Slider::rotarySliderFillColourId));
        EXPECT_EQ (juce::String ("M|S"), s.muteButton.getButtonText() + "|" + s.soloButton.getButtonText());
        // No room for a box under the small knobs: their captions carry the values.
        EXPECT_EQ (juce::Slider::NoTextBox, s.revKnob.getTextBoxPosition());
        const std::pair<const juce::Label*, const char*> captions[] { { &s.panLabel, "PAN " },
                                                                     { &s.revLabel, "REV " },
                                                                     { &s.dlyLabel, "DLY " } };
        for (const auto& [caption, name] : captions)
            EXPECT_TRUE (caption->getText().startsWith (name)) << caption->getText();
    }

    EXPECT_EQ (juce::String ("PAN C|REV 0 %|DLY 15 %"), panel.strips[0].panLabel.getText() + "|"
                                                         + panel.strips[0].revLabel.getText() + "|"
                                                         + panel.strips[0].dlyLabel.getText())
        << "the synth strip's defaults";
    EXPECT_EQ (juce::String ("SIZE|DAMP|TIME|FEEDBACK"), panel.sizeLabel.getText() + "|" + panel.dampLabel.getText()
                                                             + "|" + panel.timeLabel.getText() + "|"
                                                             + panel.feedbackLabel.getText());
}

TEST_F (MixerPanelTest, MuteAndSoloLatchAndLightInTheirColours)
{
    auto& strip = panel.strips[2];
    // These are the raw parameter values, read directly to confirm that clicks reach the
    // processor's state and not just the button.
    auto& mute = ParameterReferences::valueIn (fixture.processor->parameters, fixture.params.strips[2].mute);
    auto& solo = ParameterReferences::valueIn (fixture.processor->parameters, fixture.params.strips[2].solo);

    // Each click toggles its latch; the second mute click below unlatches mute and must leave solo
    // alone.
    leftClick (strip.muteButton);
    leftClick (strip.soloButton);
    EXPECT_EQ (1.0f, mute.load());
    EXPECT_EQ (1.0f, solo.load());
    EXPECT_TRUE (strip.muteButton.getToggleState());

    // V4 paints a lit button in its on-colour at 0.9 saturation; probe beside the letter.
    const auto image = snapshot (panel);
    // The probe sits 6 pixels in from the button's left edge at its vertical centre, beside the
    // letter rather than on it; tolerance 12 allows for shading.
    const auto probe = [&image] (const juce::Component& b) { return image.getPixelAt (b.getX() + 6, b.getBounds().getCentreY()); };
    EXPECT_TRUE (coloursClose (Palette::mute.withMultipliedSaturation (0.9f), probe (strip.muteButton), 12)) << "mute";
    EXPECT_TRUE (coloursClose (Palette::playhead.withMultipliedSaturation (0.9f), probe (strip.soloButton), 12)) << "solo";
    EXPECT_TRUE (coloursClose (Palette::panel.withMultipliedSaturation (0.9f), probe (panel.strips[3].muteButton), 12))
        << "an unlit mute button";

    leftClick (strip.muteButton);
    EXPECT_EQ (0.0f, mute.load());
    EXPECT_EQ (1.0f, solo.load()) << "solo stays latched";
}

TEST_F (MixerPanelTest, ControlsFollowParameterChanges)
{
    // Values go in through the fixture, so the panel must pick them up from parameter changes and
    // not from its own edits.
    fixture.setParameter (fixture.params.strips[7].pan, -0.5f);
    fixture.setParameter (fixture.params.strips[0].volume, -12.0f);
    fixture.setParameter (fixture.params.delayTime, 4.0f);
    fixture.setParameter (fixture.params.strips[4].solo, 1.0f);

    EXPECT_DOUBLE_EQ (-0.5, panel.strips[7].panKnob.getValue());
    // A pan of -0.5 shows as left 50 %.
    EXPECT_EQ (juce::String ("PAN L 50 %"), panel.strips[7].panLabel.getText());
    EXPECT_EQ (juce::String ("-12.0 dB"), panel.strips[0].volumeSlider.getTextFromValue (panel.strips[0].volumeSlider.getValue()));
    EXPECT_NEAR (-12.0, panel.strips[0].volumeSlider.getValue(), 1e-4);
    EXPECT_TRUE (panel.strips[4].soloButton.getToggleState());
    // The fifth of the six delay choices, shown by its text.
    EXPECT_EQ (juce::String ("3/8"), panel.delayTimeKnob.getTextFromValue (panel.delayTimeKnob.getValue()));
}

TEST_F (MixerPanelTest, NarrowPanelCollapsesStripsAndKeepsAux)
{
    // At 300 pixels nothing is left for the strips, since (300 - 300) / 8 = 0, while the aux
    // section moves to start at 0.
    panel.setSize (300, 220);

    for (const auto& s : panel.strips)
        EXPECT_TRUE (s.volumeSlider.getBounds().isEmpty() && s.panKnob.getBounds().isEmpty()
                     && s.muteButton.getBounds().isEmpty());

    EXPECT_EQ (juce::Rectangle<int> (6, 20, 72, 12), panel.sizeLabel.getBounds());
    // 1312 - 1088 = 224: the aux knobs keep their offsets within the aux section.
    EXPECT_EQ (juce::Rectangle<int> (224, 32, 68, 88), panel.delayFeedbackKnob.getBounds());
    // The collapsed layout must still paint to a non-null image.
    EXPECT_FALSE (snapshot (panel).isNull());
}

TEST_F (MixerPanelTest, MetersFitBesideTheFadersAndUnderTheEffects)
{
    using R = juce::Rectangle<int>;
    // Right of the fader's thumb (centre 99, radius 7) and above its value box (from 201).
    EXPECT_EQ (panel.stripMeters[0].getBounds(), R (111, 48, 6, 149));
    // 111 + 952 = 1063, the same offset as the strips.
    EXPECT_EQ (panel.stripMeters[7].getBounds(), R (1063, 48, 6, 149));
    // The master meter spans the four aux columns, 4 x 72 = 288 wide, and starts at 126, below the
    // knobs' bottom at 120.
    EXPECT_EQ (panel.masterMeter.getBounds(), R (1094, 126, 288, 90));
    EXPECT_GE (panel.masterMeter.getY(), panel.reverbSizeKnob.getBottom());

    // The fader stays on top, so it keeps every click.
    for (size_t k = 0; k < 8; ++k)
        EXPECT_LT (panel.getIndexOfChildComponent (&panel.stripMeters[k]),
                   panel.getIndexOfChildComponent (&panel.strips[k].volumeSlider));
}

TEST_F (MixerPanelTest, MetersAreMeasuredOnlyWhileAPanelShowsThemAndFollowTheMix)
{
    auto& levels = fixture.processor->getEngine().getMeters();
    EXPECT_FALSE (levels.isWatched());

    {
        // The inner scope bounds the panel's life, so its destructor has run before the last
        // check.
        MixerPanel shown { fixture.params };
        shown.setSize (1388, 220);
        shown.attachMeters (levels);
        EXPECT_TRUE (levels.isWatched());

        // Starting the clock lets the demo song play, so the blocks below carry sound for the
        // meters.
        fixture.processor->getEngine().getClock().requestStart();
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
            fixture.processor->processBlock (buffer, midi);
        // The elapsed time passed on is 20 x 512 / 44100, about 0.23 seconds, the span of the
        // blocks just processed.
        shown.updateMeters (20 * 512 / 44100.0);

        EXPECT_GT (shown.ballistics[1].getPeak(), -30.0f) << "the demo's kick";
        EXPECT_GT (shown.ballistics[LevelMeters::masterLeft].getRms(), -40.0f);
        // The limiter's reduction shown on the master meter must match the stage ballistics within
        // 0.05.
        EXPECT_NEAR (shown.stageBallistics[0].getReduction(), shown.masterMeter.getReduction (LevelMeters::Stage::limiter), 0.05f);
    }

    EXPECT_FALSE (levels.isWatched()) << "a closed window costs the audio thread nothing";
}
