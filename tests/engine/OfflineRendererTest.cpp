#include "tools/RenderTesting.h"

#include "dsp/Limiter.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// What a host that does not compensate latency records: the processor from the top, the sequencer stopped after
// playedSamples, in blocks of blockSize (which must divide playedSamples).
juce::AudioBuffer<float> uncompensatedRender (int sampleRate, int blockSize, int playedSamples, int totalSamples)
{
    PreparedProcessor p (sampleRate, blockSize);
    p.processor->setNonRealtime (true);
    auto& clock = p.processor->getEngine().getClock();
    clock.requestStart();

    juce::AudioBuffer<float> result (2, totalSamples);
    result.clear();
    juce::MidiBuffer midi;

    for (int position = 0; position < totalSamples; position += blockSize)
    {
        if (position == playedSamples)
            clock.requestStop();

        juce::AudioBuffer<float> block (result.getArrayOfWritePointers(), 2, position,
                                        std::min (blockSize, totalSamples - position));
        p.processor->processBlock (block, midi);
    }
    return result;
}
} // namespace

// The limiter looks 1.5 ms ahead (and a few samples more for its true-peak interpolation), so the processor's
// output runs that far behind the sequencer. The render drops
// that stretch from the start and renders it past the end, as a host does: the kick on beat 1 is the first sample
// and the file holds exactly the asked second, none of it cut.
TEST (OfflineRenderer, CompensatesTheLimiterLookAheadAtEveryRate)
{
    ScratchFolder scratch;
    constexpr int blockSize = 50; // divides one second at every rate below

    for (const int rate : { 22050, 44100, 48000, 96000, 192000 })
    {
        SCOPED_TRACE (rate);
        const auto result = runCommand ({ "--seconds", "1", "--tail", "0", "--sample-rate", juce::String (rate),
                                          "--block-size", juce::String (blockSize), "--bits", "32f", "-o", "take.wav" },
                                        scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto take = readWav (scratch.file ("take.wav"));
        ASSERT_EQ (take.getNumSamples(), rate);

        const auto latency = std::max (1, (int) (rate * 0.0015)) - 1 + Limiter::interpolationReach; // 73 at 44.1 kHz
        const auto host = uncompensatedRender (rate, blockSize, rate, rate + latency);
        EXPECT_EQ (host.getMagnitude (0, latency), 0.0f) << "the look-ahead's silence comes first";

        EXPECT_GT (std::abs (take.getSample (0, 0)), 1.0e-4f) << "beat 1 starts on sample 0";

        int differing = 0, first = -1;
        for (int i = 0; i < rate; ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                if (take.getSample (channel, i) != host.getSample (channel, i + latency))
                {
                    ++differing;
                    first = first < 0 ? i : first;
                }
            }
        }
        EXPECT_EQ (differing, 0) << "the first differs at sample " << first;
    }
}

namespace
{
// The last sample of either channel at or above -90 dBFS; -1 when there is none.
int lastSampleAboveQuiet (const juce::AudioBuffer<float>& take)
{
    const auto quiet = juce::Decibels::decibelsToGain (-90.0f);
    for (int i = take.getNumSamples(); --i >= 0;)
        if (std::abs (take.getSample (0, i)) >= quiet || std::abs (take.getSample (1, i)) >= quiet)
            return i;
    return -1;
}

// One synth note held for the whole file.
void writeDrone (const juce::File& file, double seconds)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 36), seconds * 2 * 960); // the file's default 120 BPM
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (midi.writeTo (stream));
}
} // namespace

// Without --tail the file ends once the output has stayed below -90 dBFS for half a second and one delay time after
// the played part, and after a minute at most.
TEST (OfflineRenderer, DefaultTailEndsHalfASecondAndAnEchoIntoQuietOrAfterAMinute)
{
    ScratchFolder scratch;
    constexpr int rate = 22050;
    const auto render = [&] (juce::StringArray arguments)
    {
        arguments.addArray ({ "--sample-rate", juce::String (rate), "--bits", "32f", "-o", "take.wav" });
        const auto result = runCommand (arguments, scratch.folder);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return readWav (scratch.file ("take.wav"));
    };
    // The demo's dotted-eighth delay at 120 BPM: the quiet has to outlast one gap between echoes as well.
    const auto echoGap = (int) std::llround (0.375 * rate);

    // Nothing sounds: the tail is the half second of quiet and one echo's gap.
    EXPECT_EQ (render ({ "--no-sequencer", "--seconds", "1" }).getNumSamples(), rate + rate / 2 + echoGap);

    // The demo's echoes and reverb ring on past the 3 s a fixed tail used to cut them at; the file ends half a
    // second and one echo gap after the last sample above -90 dBFS.
    const auto demo = render ({ "--bars", "1" });
    const auto lastHeard = lastSampleAboveQuiet (demo);
    EXPECT_GT (lastHeard, 2 * rate + 3 * rate);
    EXPECT_EQ (demo.getNumSamples(), lastHeard + 1 + rate / 2 + echoGap);

    // A held note repeating through a 2 s delay at the most feedback never fades that far: a minute of tail.
    writeDrone (scratch.file ("drone.mid"), 4.0);
    writePreset (scratch.file ("Echoes.ondrel"),
                 [] (const ParameterReferences& p) -> std::vector<std::pair<juce::RangedAudioParameter*, float>> {
                     return { { &p.bpm, 60.0f }, { &p.delayTime, 5.0f }, { &p.delayFeedback, 0.9f },
                              { &p.strips[0].delaySend, 1.0f }, { &p.envSustain, 1.0f } };
                 });
    const auto drone = render ({ "--midi", "drone.mid", "--no-sequencer", "--preset", "Echoes.ondrel" });
    const auto played = 4 * rate + 1; // up to and including the note-off
    EXPECT_EQ (drone.getNumSamples(), played + 60 * rate);
    EXPECT_EQ (lastSampleAboveQuiet (drone), drone.getNumSamples() - 1) << "still sounding when cut";
}
