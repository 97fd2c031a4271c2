#include "RenderTesting.h"

#include "support/ScratchFolder.h"
#include "support/TwoPatternSong.h"

#include <gtest/gtest.h>

// The sequencer's render of a song writes the song as MIDI; rendering that file through the MIDI input alone gives
// the very same samples: every note, accent and slide on its sample, every drum hit on its sample.
TEST (Export, TheExportedMidiFilePlaysTheSongOnTheSamplesTheSequencerPlaysIt)
{
    ScratchFolder scratch;
    TwoPatternSong::writePreset (scratch.file ("song.ondrel"));

    for (const auto* rate : { "44100", "96000" })
    {
        SCOPED_TRACE (rate);
        const auto sequenced = runCommand ({ "--preset", "song.ondrel", "--song", "--sample-rate", rate, "--tail", "0.5",
                                             "--bits", "32f", "--midi-out", "song.mid", "-o", "sequenced.wav" },
                                           scratch.folder);
        ASSERT_EQ (sequenced.exitCode, 0) << sequenced.err;
        EXPECT_NE (sequenced.out.find ("song.mid"), std::string::npos);

        const auto played = runCommand ({ "--preset", "song.ondrel", "--midi", "song.mid", "--no-sequencer", "--bars", "2",
                                          "--sample-rate", rate, "--tail", "0.5", "--bits", "32f", "-o", "played.wav" },
                                        scratch.folder);
        ASSERT_EQ (played.exitCode, 0) << played.err;

        const auto a = readWav (scratch.file ("sequenced.wav"));
        const auto b = readWav (scratch.file ("played.wav"));
        const auto twoBars = 4 * juce::String (rate).getIntValue(); // 8 beats at 120 BPM
        ASSERT_EQ (a.getNumSamples(), twoBars + juce::String (rate).getIntValue() / 2);
        ASSERT_EQ (b.getNumSamples(), a.getNumSamples());
        EXPECT_GT (a.getMagnitude (0, twoBars), 0.1f);

        int firstDifference = -1;
        for (int i = 0; i < a.getNumSamples() && firstDifference < 0; ++i)
            if (a.getSample (0, i) != b.getSample (0, i) || a.getSample (1, i) != b.getSample (1, i))
                firstDifference = i;
        EXPECT_EQ (firstDifference, -1);
    }
}
