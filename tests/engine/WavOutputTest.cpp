/*
 * Tests WavOutput through its open, write and commit sequence, with each target in a fresh
 * ScratchFolder. Each sample format is written in two blocks and read back through JUCE's WAV
 * reader within a per-format tolerance. An existing target must be untouched and no other file
 * left when a write is abandoned without commit, and an old target is replaced on commit. A target
 * that cannot be written makes open, write and commit all fail and creates nothing.
 */
#include "engine/WavOutput.h"

#include "support/JuceStringPrinting.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Two channels of a ramp from -1 to 1 and its mirror, so both channels and both signs are checked.
juce::AudioBuffer<float> ramp (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // Runs from -1 at i = 0 to 1 at the last sample, in steps of 2 / 999 for 1000 samples;
        // needs at least two samples.
        const auto v = -1.0f + 2.0f * (float) i / (float) (numSamples - 1);
        buffer.setSample (0, i, v);
        // The second channel is the first mirrored and halved, running from 0.5 down to -0.5.
        buffer.setSample (1, i, -0.5f * v);
    }
    return buffer;
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes the released stream and deletes it if opening fails; the result is null
    // when the file is not a readable WAV.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}
} // namespace

TEST (WavOutput, WritesEachSampleFormatAndLeavesOnlyTheTarget)
{
    const struct
    {
        RenderOptions::SampleFormat format;
        unsigned int bits;
        bool floatingPoint;
        // Largest allowed absolute difference between any read-back sample and its source sample.
        float tolerance;
    } cases[] = {
        { RenderOptions::SampleFormat::int16, 16, false, 1.5f / 32768.0f }, // rounding and a step of dither either way
        { RenderOptions::SampleFormat::int24, 24, false, 1.0f / 8388608.0f }, // rounding; +1 is a step over the top
        { RenderOptions::SampleFormat::float32, 32, true, 0.0f },
    };

    const auto source = ramp (1000);

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto target = scratch.file ("take.wav");

        WavOutput out (target, 48000.0, 2, c.format);
        ASSERT_TRUE (out.open()) << out.getError();
        // Written in two pieces, as the renderer writes block by block.
        juce::AudioBuffer<float> second (2, 400);
        // The second piece holds source samples 600 to 999, so the two writes together cover all
        // 1000 in order.
        second.copyFrom (0, 0, source, 0, 600, 400);
        second.copyFrom (1, 0, source, 1, 600, 400);
        // Only the first 600 samples of the 1000-sample source are written here.
        ASSERT_TRUE (out.write (source, 600));
        ASSERT_TRUE (out.write (second, 400));
        ASSERT_TRUE (out.commit()) << out.getError();

        // After commit the folder holds the target alone, with no temporary file left beside it.
        EXPECT_EQ (scratch.fileNames(), juce::StringArray ("take.wav"));

        const auto reader = openWav (target);
        ASSERT_NE (reader, nullptr) << c.bits;
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, 1000);
        EXPECT_EQ (reader->bitsPerSample, c.bits);
        EXPECT_EQ (reader->usesFloatingPointData, c.floatingPoint);

        juce::AudioBuffer<float> readBack (2, 1000);
        // Both channel flags are set, so the reader fills the left and right channels of the
        // buffer.
        ASSERT_TRUE (reader->read (&readBack, 0, 1000, 0, true, true));

        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
                worst = std::max (worst, std::abs (readBack.getSample (ch, i) - source.getSample (ch, i)));
        // A tolerance of 0 for float32 means every sample must come back bit for bit.
        EXPECT_LE (worst, c.tolerance) << c.bits << " bits";
    }
}

// A render that dies halfway must not cost the user the file they already had.
TEST (WavOutput, AnAbandonedWriteLeavesTheOldTargetIntactAndNoTemporaryFile)
{
    ScratchFolder scratch;
    const auto target = scratch.file ("groove.wav");
    ASSERT_TRUE (target.replaceWithText ("the take from yesterday"));

    {
        WavOutput out (target, 44100.0, 2, RenderOptions::SampleFormat::int24);
        ASSERT_TRUE (out.open());
        ASSERT_TRUE (out.write (ramp (512), 512));

        const auto temporary = out.getTemporaryFile();
        EXPECT_TRUE (temporary.existsAsFile());
        // A temporary file beside the target lets commit move it over the target without crossing
        // disks.
        EXPECT_EQ (temporary.getParentDirectory(), scratch.folder) << "the move over the target must stay on one disk";
        EXPECT_EQ (target.loadFileAsString(), juce::String ("the take from yesterday")) << "written before commit";
    }

    // The WavOutput went out of scope without commit, so the old text must still be there.
    EXPECT_EQ (target.loadFileAsString(), juce::String ("the take from yesterday"));
    EXPECT_EQ (scratch.fileNames(), juce::StringArray ("groove.wav"));
}

TEST (WavOutput, CommitReplacesAnOldTarget)
{
    ScratchFolder scratch;
    const auto target = scratch.file ("groove.wav");
    ASSERT_TRUE (target.replaceWithText ("old"));

    WavOutput out (target, 44100.0, 2, RenderOptions::SampleFormat::int16);
    ASSERT_TRUE (out.open());
    ASSERT_TRUE (out.write (ramp (100), 100));
    ASSERT_TRUE (out.commit()) << out.getError();

    const auto reader = openWav (target);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 100);
    EXPECT_EQ (scratch.fileNames(), juce::StringArray ("groove.wav"));
}

TEST (WavOutput, RefusesATargetThatCannotBeWrittenAndCreatesNothing)
{
    ScratchFolder scratch;
    // The parent folder does not exist, so nothing can be created at this path.
    const auto inMissingFolder = scratch.file ("no such folder").getChildFile ("take.wav");
    const auto aFolder = scratch.file ("takes");
    ASSERT_TRUE (aFolder.createDirectory());

    for (const auto& target : { inMissingFolder, aFolder })
    {
        WavOutput out (target, 44100.0, 2, RenderOptions::SampleFormat::int24);
        EXPECT_FALSE (out.open());
        EXPECT_TRUE (out.getError().startsWith ("could not write " + target.getFullPathName())) << out.getError();
        EXPECT_FALSE (out.write (ramp (10), 10));
        EXPECT_FALSE (out.commit());
    }

    // Only the folder made above remains, and it stays empty.
    EXPECT_EQ (scratch.fileNames(), juce::StringArray ("takes"));
    EXPECT_EQ (aFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
