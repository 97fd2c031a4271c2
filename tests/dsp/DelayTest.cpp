#include "dsp/Delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
// Runs `length` samples through the delay in blocks of 512, an impulse of 1 at sample 0 on the left only.
juce::AudioBuffer<float> impulseThrough (Delay& delay, int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);

    for (int start = 0; start < length; start += 512)
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, std::min (512, length - start));
        delay.process (block);
    }
    return buffer;
}

Delay preparedDelay (float seconds, float feedback)
{
    Delay delay;
    delay.prepare (44100.0, 512);
    delay.setMix (1.0f);
    delay.setDelayTime (seconds);
    delay.setFeedback (feedback);
    return delay;
}

std::vector<int> nonZeroPositions (const juce::AudioBuffer<float>& buffer, int channel)
{
    std::vector<int> positions;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            positions.push_back (i);
    return positions;
}
} // namespace

TEST (Delay, EchoArrivesAtTheTruncatedSampleCount)
{
    struct Case
    {
        float setTo;
        float stored;
        int echoAt;
        const char* why;
    };

    const Case cases[] = {
        { 0.375f, 0.375f, 16537, "0.375 x 44100 = 16537.5, truncated" },
        { 5.0f, 2.0f, 88199, "2 s is the whole 88200-sample line; one less is the longest delay" },
        { 0.0f, 0.001f, 44, "1 ms = 44.1 samples" },
    };

    for (const auto& c : cases)
    {
        auto delay = preparedDelay (c.setTo, 0.0f);
        ASSERT_EQ (delay.getLineLength(), 88200);
        EXPECT_EQ (delay.getDelayTime(), c.stored) << "setDelayTime(" << c.setTo << ")";

        const auto output = impulseThrough (delay, 90000);

        EXPECT_EQ (nonZeroPositions (output, 0), std::vector<int> { c.echoAt }) << c.why;
        EXPECT_EQ (output.getSample (0, c.echoAt), 1.0f) << "the first echo is full band and full level";
        EXPECT_TRUE (nonZeroPositions (output, 1).empty()) << "the right line hears nothing of the left";
    }
}

TEST (Delay, SettersClampSilently)
{
    Delay delay;

    delay.setFeedback (1.2f);
    EXPECT_EQ (delay.getFeedback(), 0.95f);
    delay.setFeedback (-1.0f);
    EXPECT_EQ (delay.getFeedback(), 0.0f);
    delay.setMix (1.5f);
    EXPECT_EQ (delay.getMix(), 1.0f);
    delay.setMix (-0.5f);
    EXPECT_EQ (delay.getMix(), 0.0f);
}

TEST (Delay, EveryRepeatIsQuieterAndDarkerThanTheLast)
{
    // 1/128 s is exact in float: 344.53 samples, so echoes every 344 samples, with feedback 0.5.
    const int d = 344;
    auto delay = preparedDelay (0.0078125f, 0.5f);
    const auto output = impulseThrough (delay, d * 5);

    // Peak and width (samples above 1 % of the peak) of the echo that starts at k x d.
    auto echo = [&output, d] (int k)
    {
        float peak = 0.0f;
        for (int i = k * d; i < (k + 1) * d; ++i)
            peak = std::max (peak, std::abs (output.getSample (0, i)));

        int width = 0;
        for (int i = k * d; i < (k + 1) * d; ++i)
            width += std::abs (output.getSample (0, i)) > 0.01f * peak ? 1 : 0;

        return std::make_pair (peak, width);
    };

    EXPECT_EQ (echo (1), std::make_pair (1.0f, 1)) << "the first echo is the impulse itself";

    for (int k = 2; k <= 4; ++k)
    {
        const auto [peak, width] = echo (k);
        const auto [previousPeak, previousWidth] = echo (k - 1);
        EXPECT_LE (peak, 0.5f * previousPeak) << "echo " << k << " against echo " << k - 1;
        EXPECT_GT (width, previousWidth) << "echo " << k << " is smeared wider by one more pass of the low-pass";
    }

    // The low-pass passes DC at unit gain, so each repeat's area is exactly half the one before.
    float area = 0.0f;
    for (int i = 2 * d; i < 3 * d; ++i)
        area += output.getSample (0, i);
    EXPECT_NEAR (area, 0.5f, 1.0e-4f);
}

TEST (Delay, MonoBufferFeedsBothLinesAndBlendsOnce)
{
    auto delay = preparedDelay (0.001f, 0.0f);
    delay.setMix (0.5f);

    juce::AudioBuffer<float> buffer (1, 100);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    delay.process (buffer);

    // Half dry at 0, half wet at 44: the dry part is scaled once, not once per side.
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
    EXPECT_EQ (buffer.getSample (0, 44), 0.5f);
    EXPECT_EQ (nonZeroPositions (buffer, 0), (std::vector<int> { 0, 44 }));

    // Both lines were fed: a stereo block now plays the same echo on both sides.
    delay.setMix (1.0f);
    delay.reset();
    juce::AudioBuffer<float> mono (1, 1);
    mono.setSample (0, 0, 1.0f);
    delay.process (mono);
    juce::AudioBuffer<float> stereo (2, 100);
    stereo.clear();
    delay.process (stereo);
    EXPECT_EQ (stereo.getSample (0, 43), 1.0f);
    EXPECT_EQ (stereo.getSample (1, 43), 1.0f);
}

TEST (Delay, ResetSilencesTheLinesAndTheLoopFilter)
{
    auto delay = preparedDelay (0.01f, 0.95f);
    impulseThrough (delay, 1000);

    delay.reset();

    juce::AudioBuffer<float> silence (2, 20000);
    silence.clear();
    delay.process (silence);
    EXPECT_TRUE (nonZeroPositions (silence, 0).empty());
    EXPECT_TRUE (nonZeroPositions (silence, 1).empty());
}

TEST (Delay, UnpreparedDelayLeavesTheBufferAlone)
{
    Delay delay;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (0, 3, 0.7f);

    delay.process (buffer);

    EXPECT_EQ (buffer.getSample (0, 3), 0.7f);
}

TEST (Delay, SilenceIntoAnEmptyLineMatchesThePlainLoopToTheBit)
{
    // Pairs of bursts far enough apart for the echoes to die out and the whole line to empty, so the silence
    // between them is skipped; the echoes of the next pair must still land exactly where the plain loop puts them.
    // The gap inside a pair is silence too, but with an echo still on its way through the line. With denormals
    // flushed, as on the audio thread, the loop filter can stop just short of zero; the line must rest all the same.
    for (const bool flushDenormals : { false, true })
    {
        SCOPED_TRACE (flushDenormals ? "denormals flushed" : "denormals kept");
        juce::ScopedNoDenormals noDenormals;
        if (! flushDenormals)
            juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);

        constexpr int lineLength = 88200;
        const float seconds = 0.05f, feedback = 0.3f, mix = 0.7f;
        auto delay = preparedDelay (seconds, feedback);
        delay.setMix (mix);

        std::vector<float> lineLeft (lineLength, 0.0f), lineRight (lineLength, 0.0f);
        float filterLeft = 0.0f, filterRight = 0.0f;
        int position = 0;
        const int delaySamples = (int) ((double) seconds * 44100.0);
        const float a = 1.0f - std::exp ((8000.0f / 44100.0f) * -6.2831855f);

        juce::Random random (5);
        const int blocks[] = { 512, 1000, 33, 4096, 1 };
        int at = 0;
        int blocksBeforeBursts = 0, restingBeforeBursts = 0;
        for (int block = 0; at < 16 * lineLength; ++block)
        {
            const int n = blocks[block % 5];
            juce::AudioBuffer<float> buffer (2, n), expected (2, n);
            for (int i = 0; i < n; ++i, ++at)
            {
                const auto phase = at % (4 * lineLength);
                const bool burst = phase < 500 || (phase >= 1500 && phase < 1600);
                buffer.setSample (0, i, burst ? random.nextFloat() - 0.5f : 0.0f);
                buffer.setSample (1, i, burst ? random.nextFloat() - 0.5f : 0.0f);

                auto read = position - delaySamples;
                if (read < 0)
                    read += lineLength;
                const auto yl = lineLeft[(size_t) read], yr = lineRight[(size_t) read];
                filterLeft = (yl - filterLeft) * a + filterLeft;
                filterRight = (yr - filterRight) * a + filterRight;
                lineLeft[(size_t) position] = filterLeft * feedback + buffer.getSample (0, i);
                lineRight[(size_t) position] = filterRight * feedback + buffer.getSample (1, i);
                expected.setSample (0, i, (1.0f - mix) * buffer.getSample (0, i) + yl * mix);
                expected.setSample (1, i, (1.0f - mix) * buffer.getSample (1, i) + yr * mix);
                position = (position + 1) % lineLength;
            }

            // Just before the next pair the line has long been silent; passing no samples changes nothing.
            if (at % (4 * lineLength) > 3 * lineLength + lineLength / 2)
            {
                ++blocksBeforeBursts;
                restingBeforeBursts += delay.passSilence (0) ? 1 : 0;
            }

            delay.process (buffer);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (std::bit_cast<uint32_t> (buffer.getSample (c, i)), std::bit_cast<uint32_t> (expected.getSample (c, i)))
                        << "channel " << c << ", sample " << at - n + i;
        }

        EXPECT_GT (blocksBeforeBursts, 100);
        EXPECT_EQ (restingBeforeBursts, blocksBeforeBursts) << "the line rests in the long silences";
    }
}

// A new delay time (a new note length, or the tempo moving) while echoes sound: the read position must not jump.
// A 441 Hz tone of 40 whole cycles echoes every 0.1 s; the time moves inside its second echo. The largest step from
// one output sample to the next stays within a few per cent of the echoed tone's own (the crossfade's slope adds a
// little), where switching the tap at once left a step of up to the echo's whole swing.
TEST (Delay, NewTimeCrossfadesToTheNewTapWithoutAStep)
{
    for (const float newSeconds : { 0.13f, 0.07f, 0.1005f })
    {
        auto delay = preparedDelay (0.1f, 0.6f);
        constexpr int length = 44100;
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        for (int i = 0; i < 4000; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.5f * std::sin (2.0f * 3.14159265f * (float) i / 100.0f));

        for (int start = 0; start < length; start += 256)
        {
            if (start == 10240)
                delay.setDelayTime (newSeconds);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, std::min (256, length - start));
            delay.process (block);
        }

        const auto largestStep = [&] (int from, int to)
        {
            float largest = 0.0f;
            for (int i = from + 1; i < to; ++i)
                largest = std::max (largest, std::abs (buffer.getSample (0, i) - buffer.getSample (0, i - 1)));
            return largest;
        };
        const auto echoOwn = largestStep (4410, 8410);
        EXPECT_LE (largestStep (10000, 12000), echoOwn * 1.05f) << "to " << newSeconds << " s";
        EXPECT_FALSE (delay.isCrossfading());
        EXPECT_EQ (delay.getReadDelay(), (int) ((double) newSeconds * 44100.0));
    }
}

// The feedback knob moved while an echo is being written back: the echoes fade to their new level instead of stepping,
// whichever way the knob goes, and the loop's feedback is the new setting within 35 ms.
TEST (Delay, NewFeedbackGlidesWithoutAStep)
{
    for (const auto& [from, to] : { std::pair { 0.9f, 0.2f }, std::pair { 0.2f, 0.9f }, std::pair { 0.6f, 0.0f } })
    {
        auto delay = preparedDelay (0.1f, from);
        constexpr int length = 44100;
        juce::AudioBuffer<float> buffer (2, length);
        buffer.clear();
        for (int i = 0; i < 2205; ++i) // 50 ms of sine, then the echoes alone, one every 100 ms
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.5f * std::sin (2.0f * 3.14159265f * (float) i / 100.0f));

        // The knob moves in the middle of the third echo as the loop writes it, inside a block.
        constexpr int moveAt = 4 * 4410 + 1000;
        for (int start = 0; start < length;)
        {
            const auto n = start < moveAt ? std::min (512, moveAt - start) : std::min (512, length - start);
            if (start == moveAt)
                delay.setFeedback (to);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, n);
            delay.process (block);
            start += n;
            if (start == moveAt + 3 * 512) // 35 ms
            {
                EXPECT_NEAR (delay.getCurrentFeedback(), to, 0.01f * std::abs (to - from)) << from << " to " << to;
            }
        }

        const auto largestStep = [&] (int begin, int end)
        {
            float largest = 0.0f;
            for (int i = begin + 1; i < end; ++i)
                largest = std::max (largest, std::abs (buffer.getSample (0, i) - buffer.getSample (0, i - 1)));
            return largest;
        };
        // The echo written while the knob moved comes out 100 ms later. Its own steps before the move, scaled up to the
        // louder of the two settings, are the most a glide can give; a jump in the loop steps far beyond them.
        const auto echoOwn = largestStep (moveAt + 4410 - 1000, moveAt + 4410) * std::max (1.0f, to / from);
        EXPECT_LE (largestStep (moveAt + 4410, moveAt + 4410 + 1205), echoOwn * 1.05f) << from << " to " << to;
        EXPECT_NEAR (delay.getCurrentFeedback(), to, 1.0e-6f);
    }
}

TEST (Delay, AfterTheCrossfadeEchoesArriveExactlyAtTheNewTime)
{
    // A burst, a new time while its echo sounds, and once the 20 ms fade (882 samples) is over and the burst has
    // passed the new tap too, an impulse: it comes back exactly 0.2 s later, at full level, and nowhere else.
    auto delay = preparedDelay (0.05f, 0.0f);
    juce::AudioBuffer<float> buffer (2, 30000);
    buffer.clear();
    for (int i = 0; i < 1000; ++i)
        buffer.setSample (0, i, 0.3f);
    buffer.setSample (0, 10000, 1.0f);

    for (int start = 0; start < 30000; start += 100)
    {
        if (start == 2500)
            delay.setDelayTime (0.2f);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 100);
        delay.process (block);
    }

    std::vector<int> late;
    for (int i = 10000; i < 30000; ++i)
        if (buffer.getSample (0, i) != 0.0f)
            late.push_back (i);
    EXPECT_EQ (late, std::vector<int> { 10000 + 8820 });
    EXPECT_EQ (buffer.getSample (0, 18820), 1.0f);
}

TEST (Delay, ANewTimeOnAnEmptyLineTakesEffectAtOnce)
{
    auto delay = preparedDelay (0.1f, 0.5f);
    delay.setDelayTime (0.3f);
    juce::AudioBuffer<float> silence (2, 64);
    silence.clear();
    delay.process (silence);
    EXPECT_FALSE (delay.isCrossfading());
    EXPECT_EQ (delay.getReadDelay(), 13230);
}

// The line written out plainly, one sample at a time, with its crossfade from tap to tap.
struct PlainDelay
{
    std::vector<float> lineLeft, lineRight;
    float a, feedback, mix;
    int fadeLength;
    float filterLeft = 0.0f, filterRight = 0.0f;
    int position = 0, readDelay, fadeFrom = 0, fadeLeft = 0;

    // Returns the blended left and right; the mono line feeds the same input to both and blends only the left.
    std::pair<float, float> process (float xl, float xr, int target)
    {
        const auto length = (int) lineLeft.size();
        if (fadeLeft == 0 && readDelay != target)
        {
            fadeFrom = readDelay;
            readDelay = target;
            fadeLeft = fadeLength;
        }
        const auto tap = [&] (int delaySamples) { return (size_t) ((position - delaySamples + length) % length); };
        auto yl = lineLeft[tap (readDelay)], yr = lineRight[tap (readDelay)];
        if (fadeLeft > 0)
        {
            const auto w = (float) fadeLeft / (float) (fadeLength + 1);
            yl += (lineLeft[tap (fadeFrom)] - yl) * w;
            yr += (lineRight[tap (fadeFrom)] - yr) * w;
            --fadeLeft;
        }
        filterLeft = (yl - filterLeft) * a + filterLeft;
        filterRight = (yr - filterRight) * a + filterRight;
        lineLeft[(size_t) position] = filterLeft * feedback + xl;
        lineRight[(size_t) position] = filterRight * feedback + xr;
        position = (position + 1) % length;
        return { (1.0f - mix) * xl + yl * mix, (1.0f - mix) * xr + yr * mix };
    }
};

TEST (Delay, MatchesThePlainLoopToTheBitWhileTheTimeMoves)
{
    // Times shorter than a block, some a few samples long, the longest the line holds, and changes during a
    // crossfade, under noise in blocks of every size: in stereo and in mono, every sample as the plain loop has it.
    const float times[] = { 0.3f, 0.0001f, 2.0f, 0.0012f, 0.5f, 0.00005f, 0.019f, 1.0f };
    const int blocks[] = { 512, 7, 1000, 1, 64, 333, 4096 };

    for (const bool stereo : { true, false })
    {
        SCOPED_TRACE (stereo ? "stereo" : "mono");
        auto delay = preparedDelay (times[0], 0.7f);
        delay.setMix (0.6f);
        const auto lineLength = delay.getLineLength();
        PlainDelay plain { std::vector<float> ((size_t) lineLength, 0.0f), std::vector<float> ((size_t) lineLength, 0.0f),
                           1.0f - std::exp ((8000.0f / 44100.0f) * -6.2831855f), 0.7f, 0.6f, 882, 0.0f, 0.0f,
                           0, delay.getReadDelay() };

        juce::Random random (9);
        int at = 0, crossfadingBlocks = 0;
        for (int block = 0; at < 3 * lineLength; ++block)
        {
            delay.setDelayTime (times[(block / 3) % 8]);
            const auto target = std::clamp ((int) ((double) delay.getDelayTime() * 44100.0), 1, lineLength - 1);
            const int n = blocks[block % 7];
            juce::AudioBuffer<float> buffer (stereo ? 2 : 1, n);
            std::vector<std::pair<float, float>> expected;
            for (int i = 0; i < n; ++i, ++at)
            {
                const auto xl = random.nextFloat() - 0.5f;
                const auto xr = stereo ? random.nextFloat() - 0.5f : xl;
                buffer.setSample (0, i, xl);
                if (stereo)
                    buffer.setSample (1, i, xr);
                expected.push_back (plain.process (xl, xr, target));
            }

            delay.process (buffer);
            crossfadingBlocks += delay.isCrossfading() ? 1 : 0;
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (std::bit_cast<uint32_t> (buffer.getSample (0, i)), std::bit_cast<uint32_t> (expected[(size_t) i].first))
                    << "left, sample " << at - n + i;
                if (stereo)
                {
                    ASSERT_EQ (std::bit_cast<uint32_t> (buffer.getSample (1, i)), std::bit_cast<uint32_t> (expected[(size_t) i].second))
                        << "right, sample " << at - n + i;
                }
            }
        }
        EXPECT_GT (crossfadingBlocks, 10);
    }
}
