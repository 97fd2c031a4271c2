#include "engine/LevelMeters.h"
#include "engine/MeterBallistics.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Mixes constant tracks through a prepared mixer for numSamples in blocks of 256, measuring each block as the engine
// does.
void mixAndMeasure (Mixer& mixer, LevelMeters& meters, const std::vector<std::vector<float>>& tracks, int numSamples)
{
    juce::AudioBuffer<float> output (2, 256);
    for (int start = 0; start < numSamples; start += 256)
    {
        Mixer::Tracks sub;
        for (size_t j = 0; j < tracks.size(); ++j)
            if (! tracks[j].empty())
            {
                sub.buffers[j] = tracks[j].data();
                sub.lengths[j] = 256;
            }
        mixer.process (sub, output, 256);
        meters.measure (mixer, sub, output, 256);
    }
}

float decibels (float linear) { return 20.0f * std::log10 (linear); }
} // namespace

TEST (LevelMeters, StripsReadAfterTheirFaderAndMuteAndTheMasterAfterTheLimiter)
{
    Mixer mixer;
    mixer.prepare (44100.0, 256);
    Mixer::Settings settings;
    settings.strips[0] = { .gain = 0.5f };                // 0.8 in: 0.4 sent on
    settings.strips[1] = { .gain = 1.0f, .mute = true };  // muted: nothing
    settings.strips[2] = { .gain = 2.0f };                // -0.25 in: 0.5 sent on
    mixer.setSettings (settings);
    mixer.snapSmoothing();

    LevelMeters meters;
    mixAndMeasure (mixer, meters, { std::vector<float> (256, 0.8f), std::vector<float> (256, 0.8f),
                                    std::vector<float> (256, -0.25f) },
                   4096);

    const auto synth = meters.take (0);
    EXPECT_FLOAT_EQ (synth.peak, 0.4f);
    EXPECT_NEAR (synth.meanSquare, 0.16f, 1.0e-5f);
    EXPECT_EQ (synth.samples, 4096);
    EXPECT_EQ (meters.take (1).peak, 0.0f) << "a muted strip shows nothing";
    const auto snare = meters.take (2);
    EXPECT_FLOAT_EQ (snare.peak, 0.5f);
    EXPECT_NEAR (snare.meanSquare, 0.25f, 1.0e-5f);

    // Centre pan: (0.4 - 0.5) x 0.7071 on each side, well under the ceiling, so the limiter does nothing.
    const auto left = meters.take (LevelMeters::masterLeft);
    EXPECT_NEAR (left.peak, 0.1f * 0.70710678f, 1.0e-4f);
    EXPECT_EQ (meters.takeLowestGain (LevelMeters::Stage::limiter), 1.0f);

    const auto again = meters.take (0);
    EXPECT_EQ (again.peak, 0.0f) << "a reading empties the meter";
    EXPECT_EQ (again.samples, 0);
}

TEST (LevelMeters, GainReductionIsWhatTheGlueAndTheLimiterTakeOffALoudMix)
{
    Mixer mixer;
    mixer.prepare (44100.0, 256);
    Mixer::Settings settings;
    settings.strips[0] = { .gain = 2.0f };
    mixer.setSettings (settings);
    mixer.snapSmoothing();

    // 0.9 x 2 x 0.7071 = 1.273 on each side, 2.4 dB over a ceiling of -0.3 dBFS. The step at the start rings
    // between samples, so the stages take more there; the steady part is measured.
    LevelMeters meters;
    mixAndMeasure (mixer, meters, { std::vector<float> (256, 0.9f) }, 22050);
    meters.takeLowestGain (LevelMeters::Stage::glue);
    meters.takeLowestGain (LevelMeters::Stage::limiter);
    meters.take (LevelMeters::masterRight);
    mixAndMeasure (mixer, meters, { std::vector<float> (256, 0.9f) }, 22050);

    const auto glue = -decibels (meters.takeLowestGain (LevelMeters::Stage::glue));
    const auto limiter = -decibels (meters.takeLowestGain (LevelMeters::Stage::limiter));
    const auto out = meters.take (LevelMeters::masterRight).peak;
    const auto takenOff = decibels (1.8f * 0.70710678f) - decibels (out);

    EXPECT_TRUE (meters.hasStage (LevelMeters::Stage::glue));
    EXPECT_TRUE (meters.hasStage (LevelMeters::Stage::limiter));
    EXPECT_GT (glue, 0.5f) << "a mix this hot is held by the glue";
    EXPECT_GE (limiter, 0.0f);
    // The meters never show more than was taken off (the glue's clipper takes the rest, unmetered).
    EXPECT_LE (glue + limiter, takenOff + 0.1f);
    EXPECT_LE (out, mixer.getLimiter().getThreshold());
}

TEST (LevelMeters, TheEngineMeasuresOnlyWhileAWindowWatches)
{
    PreparedProcessor p (44100.0, 512);
    auto& meters = p.processor->getEngine().getMeters();
    p.processor->getEngine().getClock().requestStart();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto run = [&] (int blocks)
    {
        for (int block = 0; block < blocks; ++block)
            p.processor->processBlock (buffer, midi);
    };

    run (40);
    EXPECT_EQ (meters.take (LevelMeters::masterLeft).samples, 0) << "no window, no measuring";

    meters.watch();
    run (40);
    const auto master = meters.take (LevelMeters::masterLeft);
    EXPECT_EQ (master.samples, 40 * 512);
    EXPECT_GT (master.peak, 0.01f) << "the demo pattern plays";
    EXPECT_GT (meters.take (1).peak, 0.01f) << "the kick strip";

    meters.unwatch();
    run (4);
    EXPECT_EQ (meters.take (LevelMeters::masterLeft).samples, 0);
}

TEST (MeterBallistics, PeakFallsTwentyDecibelsASecondAfterItsHold)
{
    // A full-scale peak, then silence read 30 times a second.
    MeterBallistics meter;
    meter.update ({ 1.0f, 0.5f, 1 }, 1.0 / 30.0);

    struct Case
    {
        double at; // seconds after the peak
        float peak, hold;
    };
    const Case cases[] {
        { 0.5, -10.0f, 0.0f },  { 1.0, -20.0f, 0.0f },  { 1.5, -30.0f, 0.0f },
        { 2.0, -40.0f, -10.0f }, { 3.0, -60.0f, -30.0f }, { 5.0, -60.0f, -60.0f }, // both stop at the floor
    };

    double time = 0.0;
    for (const auto& c : cases)
    {
        while (time < c.at - 1.0e-9)
        {
            meter.update ({}, 1.0 / 30.0);
            time += 1.0 / 30.0;
        }
        SCOPED_TRACE (c.at);
        EXPECT_NEAR (meter.getPeak(), c.peak, 0.01f);
        EXPECT_NEAR (meter.getHold(), c.hold, 0.01f);
    }
    EXPECT_TRUE (meter.hasClipped());
}

TEST (MeterBallistics, ANewHigherPeakStartsTheHoldAgain)
{
    MeterBallistics meter;
    meter.update ({ 0.1f, 0.0f, 1 }, 0.1); // -20 dB
    meter.update ({}, 1.4);
    meter.update ({ 0.5f, 0.0f, 1 }, 0.1); // -6 dB: a new hold
    meter.update ({}, 1.0);
    EXPECT_NEAR (meter.getHold(), -6.02f, 0.01f);
    EXPECT_NEAR (meter.getPeak(), -26.02f, 0.01f);
    EXPECT_FALSE (meter.hasClipped());
}

TEST (MeterBallistics, RmsSettlesOverThreeHundredMillisecondsWhateverThePollRate)
{
    // A full-scale sine has a mean square of 0.5 (-3.01 dB). From silence, after one time constant the power has
    // come 1 - 1/e of the way: 10 log10 (0.5 x 0.632) = -5.00 dB.
    for (const double rate : { 10.0, 30.0, 60.0 })
    {
        SCOPED_TRACE (rate);
        MeterBallistics meter;
        const auto poll = [&] (double seconds)
        {
            for (int i = 0; i < (int) std::lround (seconds * rate); ++i)
                meter.update ({ 1.0f, 0.5f, 100 }, 1.0 / rate);
        };
        poll (0.3);
        EXPECT_NEAR (meter.getRms(), 10.0f * std::log10 (0.5f * (1.0f - std::exp (-1.0f))), 0.01f);
        poll (2.7);
        EXPECT_NEAR (meter.getRms(), -3.01f, 0.01f);
    }
}

TEST (MeterBallistics, GainReductionRisesAtOnceAndReturnsTwentyDecibelsASecond)
{
    MeterBallistics meter;
    meter.updateGain (0.5f, 1.0 / 30.0);
    EXPECT_NEAR (meter.getReduction(), 6.02f, 0.01f);
    meter.updateGain (1.0f, 0.15);
    EXPECT_NEAR (meter.getReduction(), 3.02f, 0.01f);
    meter.updateGain (1.0f, 1.0);
    EXPECT_EQ (meter.getReduction(), 0.0f);
}
