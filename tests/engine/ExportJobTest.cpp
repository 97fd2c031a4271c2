#include "engine/ExportJob.h"
#include "engine/MidiExport.h"

#include "support/ProcessorFixture.h"
#include "support/ScratchFolder.h"
#include "support/TwoPatternSong.h"
#include "tools/RenderTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
void waitFor (const ExportJob& job)
{
    for (int i = 0; i < 6000 && job.getOutcome() == ExportJob::Outcome::running; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

// The two-pattern song in a prepared processor, in song mode.
struct LiveSong : PreparedProcessor
{
    LiveSong()
    {
        TwoPatternSong::write (*processor);
        processor->getEngine().getSongPlayer().setMode (PlayMode::Song);
    }
};
} // namespace

// A cancelled export, of any kind, leaves nothing under the chosen name and no temporary file beside it; an old file
// of that name stays as it was.
TEST (ExportJob, ACancelledExportLeavesNoFile)
{
    for (const auto kind : { ExportJob::Kind::audio, ExportJob::Kind::stems })
    {
        ScratchFolder scratch;
        const auto target = scratch.file (kind == ExportJob::Kind::stems ? "stems" : "song.wav");
        if (kind == ExportJob::Kind::audio)
        {
            ASSERT_TRUE (target.replaceWithText ("an older take"));
        }

        LiveSong live;
        ExportJob job (*live.processor, { kind, target, 96000, RenderOptions::SampleFormat::int24, 1 });
        ASSERT_TRUE (job.start()) << job.getError();
        while (job.getProgress() == 0.0 && job.getOutcome() == ExportJob::Outcome::running)
            std::this_thread::yield();
        job.cancel();
        waitFor (job);

        EXPECT_EQ (job.getOutcome(), ExportJob::Outcome::cancelled);
        if (kind == ExportJob::Kind::audio)
        {
            EXPECT_EQ (scratch.fileNames(), juce::StringArray { "song.wav" });
            EXPECT_EQ (target.loadFileAsString(), "an older take");
        }
        else
        {
            EXPECT_EQ (target.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0);
        }
    }
}

// While the transport plays the song live, an export of it runs beside: the live output is the same, to the bit, as
// that of the same instrument with no export, its transport keeps its place, and the file is what ondrel-render
// writes for the same song.
TEST (ExportJob, AnExportWhileTheTransportPlaysLeavesTheLiveOutputUnchanged)
{
    ScratchFolder scratch;
    LiveSong live, untouched;
    live.processor->getEngine().getClock().requestStart();
    untouched.processor->getEngine().getClock().requestStart();

    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    juce::MidiBuffer midi;
    const auto playBlock = [&]
    {
        live.processor->processBlock (a, midi);
        untouched.processor->processBlock (b, midi);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * 512), 0);
    };

    for (int i = 0; i < 20; ++i)
        playBlock();

    ExportJob job (*live.processor, { ExportJob::Kind::audio, scratch.file ("song.wav"), 44100,
                                      RenderOptions::SampleFormat::int24, 1 });
    ASSERT_TRUE (job.start()) << job.getError();

    int blocks = 0;
    while (job.getOutcome() == ExportJob::Outcome::running || blocks < 200)
    {
        playBlock();
        ++blocks;
    }
    EXPECT_EQ (job.getOutcome(), ExportJob::Outcome::written) << job.getError();
    EXPECT_TRUE (live.processor->getEngine().getClock().isPlaying());
    EXPECT_EQ (live.processor->getEngine().getClock().getCurrentGlobalStep(),
               untouched.processor->getEngine().getClock().getCurrentGlobalStep());

    TwoPatternSong::writePreset (scratch.file ("song.ondrel"));
    const auto command = runCommand ({ "--preset", "song.ondrel", "--song", "-o", "command.wav" }, scratch.folder);
    ASSERT_EQ (command.exitCode, 0) << command.err;
    const auto exported = readWav (scratch.file ("song.wav"));
    const auto rendered = readWav (scratch.file ("command.wav"));
    ASSERT_EQ (exported.getNumSamples(), rendered.getNumSamples());
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (exported.getReadPointer (c), rendered.getReadPointer (c),
                                sizeof (float) * (size_t) exported.getNumSamples()), 0);
}

// MIDI from the window is the file ondrel-render --midi-out writes; loops of the selected pattern in pattern mode.
TEST (ExportJob, MidiFollowsTheModeAndMatchesTheCommandLine)
{
    ScratchFolder scratch;
    TwoPatternSong::writePreset (scratch.file ("song.ondrel"));

    const struct
    {
        bool song;
        int loops;
        juce::StringArray arguments;
    } cases[] = {
        { true, 7, { "--song" } },
        { false, 3, { "--bars", "3" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        LiveSong live;
        live.processor->getEngine().getSongPlayer().setMode (c.song ? PlayMode::Song : PlayMode::Pattern);
        live.processor->getEngine().getSongPlayer().selectPattern (0);

        ExportJob job (*live.processor, { ExportJob::Kind::midi, scratch.file ("window.mid"), 44100,
                                          RenderOptions::SampleFormat::int24, c.loops });
        ASSERT_TRUE (job.start());
        waitFor (job);
        ASSERT_EQ (job.getOutcome(), ExportJob::Outcome::written) << job.getError();

        auto arguments = c.arguments;
        arguments.addArray ({ "--preset", "song.ondrel", "--tail", "0", "--midi-out", "command.mid", "-o", "take.wav" });
        ASSERT_EQ (runCommand (arguments, scratch.folder).exitCode, 0);

        juce::MemoryBlock window, command;
        ASSERT_TRUE (scratch.file ("window.mid").loadFileAsData (window));
        ASSERT_TRUE (scratch.file ("command.mid").loadFileAsData (command));
        EXPECT_EQ (window, command);
    }
}

// A song with a loop range exports that range once through, from its first bar; the MIDI file has the range's bars
// and markers with the patterns' names.
TEST (ExportJob, ASongWithALoopExportsTheLoopRange)
{
    ScratchFolder scratch;
    LiveSong live;
    auto& engine = live.processor->getEngine();
    engine.getPatternBank().setChain ({ 0, 1, 1, 0 });
    engine.getSongPlayer().setLoop (1, 2);
    engine.getSongPlayer().setStartBar (3); // the window's cursor: an export does not start there
    engine.getPatternNames().set (1, "Lift");
    EXPECT_EQ (ExportJob::songRange (*live.processor), std::make_pair (1, 2));

    ExportJob job (*live.processor, { ExportJob::Kind::midi, scratch.file ("loop.mid"), 44100,
                                      RenderOptions::SampleFormat::int24, 1 });
    ASSERT_TRUE (job.start());
    waitFor (job);
    ASSERT_EQ (job.getOutcome(), ExportJob::Outcome::written) << job.getError();

    const auto bpm = (double) rawValue (*live.processor, live.params.bpm);
    const auto swing = rawValue (*live.processor, live.params.swing) / 100.0f;
    juce::String error;
    ASSERT_TRUE (MidiExport::write (MidiExport::create (engine.getPatternBank(), { 1, 1 }, bpm, swing, 0, &engine.getPatternNames()),
                                    scratch.file ("expected.mid"), error));

    juce::MemoryBlock written, expected;
    ASSERT_TRUE (scratch.file ("loop.mid").loadFileAsData (written));
    ASSERT_TRUE (scratch.file ("expected.mid").loadFileAsData (expected));
    EXPECT_EQ (written, expected);

    // Without the range the whole song, from its first bar.
    engine.getSongPlayer().clearLoop();
    EXPECT_EQ (ExportJob::songRange (*live.processor), std::make_pair (0, 4));
}
