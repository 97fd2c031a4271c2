#include "dsp/Reverb.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include <cmath>

TEST (Reverb, SettingsReachTheReverberatorClamped)
{
    struct Case
    {
        float mix, roomSize, damping;
        float wet, dry, expectedRoom, expectedDamping;
    };

    const Case cases[] = {
        { 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.5f, 0.5f },
        { 0.25f, 0.8f, 0.1f, 0.25f, 0.75f, 0.8f, 0.1f },
        { 1.5f, 1.5f, -0.2f, 1.0f, 0.0f, 1.0f, 0.0f },
        { -1.0f, -3.0f, 7.0f, 0.0f, 1.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        Reverb reverb;
        reverb.setMix (c.mix);
        reverb.setRoomSize (c.roomSize);
        reverb.setDamping (c.damping);

        const auto& p = reverb.getParameters();
        EXPECT_EQ (p.wetLevel, c.wet) << "mix " << c.mix;
        EXPECT_EQ (p.dryLevel, c.dry) << "mix " << c.mix;
        EXPECT_EQ (p.roomSize, c.expectedRoom) << "room size " << c.roomSize;
        EXPECT_EQ (p.damping, c.expectedDamping) << "damping " << c.damping;
        EXPECT_EQ (p.width, 1.0f);
        EXPECT_EQ (p.freezeMode, 0.0f);
    }
}

TEST (Reverb, FullyWetReturnCarriesNoDrySignal)
{
    Reverb reverb;
    reverb.setMix (1.0f);
    reverb.prepare (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 44100);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);

    for (int start = 0; start < buffer.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start,
                                        std::min (512, buffer.getNumSamples() - start));
        reverb.process (block);
    }

    // Dry level 0: the impulse itself is gone; the shortest comb needs 1116 samples to answer.
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 0), 0.0f);

    auto energy = [&buffer] (int channel, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += buffer.getSample (channel, i) * buffer.getSample (channel, i);
        return sum;
    };

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto early = energy (channel, 0, 11025);
        const auto late = energy (channel, 33075, 44100);
        EXPECT_GT (early, 0.0) << "channel " << channel << " has a tail";
        EXPECT_LT (late, 0.1 * early) << "channel " << channel << " decays";
    }
}

TEST (Reverb, ChannelCountsOtherThanMonoOrStereoPassThrough)
{
    Reverb reverb;
    reverb.setMix (1.0f);
    reverb.prepare (44100.0, 512);

    juce::AudioBuffer<float> three (3, 4);
    three.clear();
    three.setSample (2, 1, 0.5f);
    reverb.process (three);
    EXPECT_EQ (three.getSample (2, 1), 0.5f);

    // Mono is reverberated too: the dry impulse is removed, the tail arrives later.
    juce::AudioBuffer<float> mono (1, 4096);
    mono.clear();
    mono.setSample (0, 0, 1.0f);
    reverb.process (mono);
    EXPECT_EQ (mono.getSample (0, 0), 0.0f);
    EXPECT_GT (mono.getMagnitude (0, 0, 4096), 0.0f);
}

TEST (Reverb, ResetClearsTheTail)
{
    Reverb reverb;
    reverb.setMix (1.0f);
    reverb.setRoomSize (1.0f);
    reverb.prepare (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    reverb.process (buffer);
    ASSERT_GT (buffer.getMagnitude (0, 4096), 0.0f);

    reverb.reset();
    buffer.clear();
    reverb.process (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 4096), 0.0f);
}

TEST (Reverb, TailEndsInExactSilenceOnceTheInputStops)
{
    // The reverberator rounds its loop values to a coarse grid to avoid denormals, and a value on that grid can
    // circulate for ever (about -120 dB). Once the input has stopped and the tail has faded out, the return must
    // become exactly zero, whatever the room.
    for (const float roomSize : { 0.0f, 0.6f, 1.0f })
    {
        for (const double sampleRate : { 22050.0, 44100.0, 192000.0 })
        {
            Reverb reverb;
            reverb.setMix (1.0f);
            reverb.setRoomSize (roomSize);
            reverb.prepare (sampleRate, 512);

            juce::AudioBuffer<float> block (2, 512);
            const auto seconds = [&] (int blocks) { return blocks * 512.0 / sampleRate; };
            int lastSoundingBlock = -1;
            for (int b = 0; seconds (b) < 40.0 && seconds (b - lastSoundingBlock) < 5.0; ++b)
            {
                block.clear();
                if (seconds (b) < 0.5)
                    for (int i = 0; i < 512; ++i)
                        block.setSample (0, i, std::sin ((float) (b * 512 + i) * 0.05f)); // half a second of tone

                reverb.process (block);
                if (block.getMagnitude (0, 512) > 0.0f)
                    lastSoundingBlock = b;
            }

            // The longest room needs about 27 s to fall by 120 dB; no room is cut off within a second.
            EXPECT_LT (seconds (lastSoundingBlock), 30.0) << "room " << roomSize << " at " << sampleRate << " Hz";
            EXPECT_GT (seconds (lastSoundingBlock), 1.5) << "room " << roomSize << " at " << sampleRate << " Hz";
        }
    }
}

TEST (Reverb, SkippedSilenceLeavesTheSoundAsTheFrameworksReverbWouldMakeIt)
{
    // The same settings straight into the framework's reverberator, which never skips anything. Silence is fed
    // long enough to be skipped, then a change of room and mix followed by a short silence (the gains glide, so it
    // must not be skipped), then an impulse whose tail, two seconds of it, must match to the bit.
    Reverb reverb;
    reverb.setMix (1.0f);
    reverb.setRoomSize (0.6f);
    reverb.prepare (44100.0, 512);

    juce::dsp::Reverb plain;
    plain.prepare ({ 44100.0, 512, 2 });
    auto parameters = reverb.getParameters();
    plain.setParameters (parameters);

    auto both = [&] (juce::AudioBuffer<float>& buffer)
    {
        juce::AudioBuffer<float> copy (buffer);
        reverb.process (buffer);
        juce::dsp::AudioBlock<float> block (copy);
        plain.process (juce::dsp::ProcessContextReplacing<float> (block));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (std::bit_cast<uint32_t> (buffer.getSample (c, i)), std::bit_cast<uint32_t> (copy.getSample (c, i)))
                    << "channel " << c << ", sample " << i;
    };

    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();
        both (buffer);
    }

    reverb.setRoomSize (0.95f);
    reverb.setMix (0.5f);
    parameters = reverb.getParameters();
    plain.setParameters (parameters);
    juce::AudioBuffer<float> gap (2, 200);
    gap.clear();
    both (gap);

    for (int block = 0; block < 180; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);
        both (buffer);
    }
    EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f) << "the tail is still ringing at the end";
}

TEST (Reverb, TailEndsOnTheSameSampleAtEveryBlockSize)
{
    // A short burst and then silence until the loops clear, in blocks of 16 and of 4096: the same samples to the bit,
    // the last sound and the clearing included.
    constexpr int total = 4096 * 24; // more than the 0.2 room's 120 dB tail after the burst, at 44.1 kHz
    auto render = [] (int blockSize)
    {
        Reverb reverb;
        reverb.setMix (1.0f);
        reverb.setRoomSize (0.2f);
        reverb.prepare (44100.0, blockSize);

        juce::AudioBuffer<float> out (2, total);
        out.clear();
        for (int i = 0; i < 1000; ++i)
            out.setSample (0, i, std::sin ((float) i * 0.05f));
        for (int start = 0; start < total; start += blockSize)
        {
            float* channels[] = { out.getWritePointer (0, start), out.getWritePointer (1, start) };
            juce::AudioBuffer<float> block (channels, 2, blockSize);
            reverb.process (block);
        }
        return out;
    };

    const auto small = render (16);
    const auto large = render (4096);
    int lastSounding = -1;
    for (int i = 0; i < total; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ (std::bit_cast<uint32_t> (small.getSample (c, i)), std::bit_cast<uint32_t> (large.getSample (c, i)))
                << "channel " << c << ", sample " << i;
            if (small.getSample (c, i) != 0.0f)
                lastSounding = i;
        }
    }
    EXPECT_LT (lastSounding, total - 4096) << "the tail has been cleared within the render";
}

TEST (Reverb, RestartPutsTheGainsOnTheirSettingsAndLeavesTheLoopsEmpty)
{
    // Whether the loops held a tail or were already clear, the reverb restarted on new settings must play what a
    // fresh framework reverberator on those settings plays, bit for bit.
    for (const bool withTail : { true, false })
    {
        SCOPED_TRACE (withTail ? "restarted with a tail ringing" : "restarted empty");

        Reverb reverb;
        reverb.setMix (1.0f);
        reverb.setRoomSize (0.8f);
        reverb.prepare (44100.0, 512);

        juce::Random random (9);
        juce::AudioBuffer<float> buffer (2, 512);
        const auto fillWithNoise = [&]
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
        };

        if (withTail)
        {
            fillWithNoise();
            reverb.process (buffer);
        }

        // Every gain lands well away from the framework's defaults, which a fresh reverberator starts from: newer
        // framework versions ignore a new target within rounding of the old one.
        reverb.setMix (0.7f);
        reverb.setRoomSize (0.3f);
        reverb.setDamping (0.9f);
        reverb.restartOnSettings();

        juce::Reverb reference;
        reference.setParameters (reverb.getParameters());
        reference.setSampleRate (44100.0);

        for (int block = 0; block < 40; ++block)
        {
            fillWithNoise();
            juce::AudioBuffer<float> expected (buffer);
            reverb.process (buffer);
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 512);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (std::bit_cast<uint32_t> (buffer.getSample (c, i)), std::bit_cast<uint32_t> (expected.getSample (c, i)))
                        << "block " << block << ", channel " << c << ", sample " << i;
        }
    }
}
