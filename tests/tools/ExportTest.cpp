#include "RenderTesting.h"

#include "engine/OfflineRenderer.h"
#include "support/ScratchFolder.h"
#include "support/TwoPatternSong.h"

#include <gtest/gtest.h>

#include <cstring>

// The sequencer's render of a song writes the song as MIDI; rendering that file through the MIDI input alone gives
// the very same samples: every note, accent and slide on its sample, every drum hit on its sample, every hit of a roll
// on its own sample, and a row switched to its other voice under that voice's note.
TEST (Export, TheExportedMidiFilePlaysTheSongOnTheSamplesTheSequencerPlaysIt)
{
    for (const bool withRolls : { false, true })
    {
        for (const auto* rate : { "44100", "96000" })
        {
            SCOPED_TRACE (juce::String (rate) + (withRolls ? " Hz, with rolls and switched voices" : " Hz"));
            ScratchFolder scratch;
            TwoPatternSong::writePreset (scratch.file ("song.ondrel"), withRolls);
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
}

// The song once through and its tail, as the mix and as ten stems, loud enough that the limiter works on every kick:
// each stem is as long as the mix, the mix stays under the limiter's ceiling, and the stems add up to the mix.
TEST (Export, StemsOfASongAddUpToItsMixAtEveryRate)
{
    ScratchFolder scratch;
    const auto preset = scratch.file ("song.ondrel");
    {
        OndrelProcessor processor;
        TwoPatternSong::write (processor);
        const auto& p = processor.parameterRefs;
        for (const auto& [parameter, value] : { std::pair { &p.masterVolume, 6.0f }, { &p.strips[1].volume, 6.0f },
                                                { &p.strips[0].pan, -0.6f }, { &p.strips[2].pan, 0.8f },
                                                { &p.strips[0].reverbSend, 0.4f }, { &p.strips[2].delaySend, 0.5f } })
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        auto xml = processor.createStateTree().createXml();
        xml->setAttribute ("presetName", "Loud");
        ASSERT_TRUE (xml->writeTo (preset));
    }

    // Float files: a single stem may pass full scale where the others pull the mix back under it, which an integer
    // file would clip.
    for (const auto rate : { 44100, 96000 })
    {
        SCOPED_TRACE (rate);
        const auto result = runCommand ({ "--preset", "song.ondrel", "--song", "--sample-rate", juce::String (rate),
                                          "--bits", "32f", "--stems", "stems", "-o", "mix.wav" },
                                        scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto mix = readWav (scratch.file ("mix.wav"));
        const auto twoBars = 4 * rate;
        ASSERT_GT (mix.getNumSamples(), twoBars + rate / 2) << "the played bars, then the tail until quiet";
        EXPECT_LT (mix.getMagnitude (mix.getNumSamples() - rate / 2, rate / 2), 1.0e-4f) << "it ends on quiet";

        const auto peak = mix.getMagnitude (0, mix.getNumSamples());
        EXPECT_GT (peak, 0.9f);
        EXPECT_LE (peak, std::pow (10.0f, -0.3f / 20.0f) + 1.0e-6f) << "the limiter's ceiling";
        EXPECT_NE (result.out.find ("peak " + RenderCommand::peakText (peak).toStdString() + " dBFS"), std::string::npos);

        juce::AudioBuffer<float> sum (2, mix.getNumSamples());
        sum.clear();
        const auto stems = juce::File (scratch.file ("stems"));
        for (int k = 0; k < OfflineRenderer::numStems; ++k)
        {
            const auto stem = readWav (stems.getChildFile (OfflineRenderer::stemName (k) + ".wav"));
            ASSERT_EQ (stem.getNumSamples(), mix.getNumSamples()) << OfflineRenderer::stemName (k);
            EXPECT_GT (stem.getMagnitude (0, stem.getNumSamples()), 0.0f) << OfflineRenderer::stemName (k) << " is silent";
            for (int c = 0; c < 2; ++c)
                sum.addFrom (c, 0, stem, c, 0, stem.getNumSamples());
        }

        // Taking the stems leaves the mix as it is, to the bit.
        const auto plain = runCommand ({ "--preset", "song.ondrel", "--song", "--sample-rate", juce::String (rate),
                                         "--bits", "32f", "-o", "plain.wav" },
                                       scratch.folder);
        ASSERT_EQ (plain.exitCode, 0) << plain.err;
        const auto withoutStems = readWav (scratch.file ("plain.wav"));
        ASSERT_EQ (withoutStems.getNumSamples(), mix.getNumSamples());
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (withoutStems.getReadPointer (c), mix.getReadPointer (c), sizeof (float) * (size_t) mix.getNumSamples()), 0);

        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < mix.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (sum.getSample (c, i) - mix.getSample (c, i)));
        EXPECT_LT (juce::Decibels::gainToDecibels (worst, -200.0f), -90.0f);
    }
}
