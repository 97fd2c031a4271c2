/*
 * Tests the ondrel-render command from start to finish. Most tests call runCommand with a scratch
 * folder as the working folder, then check the files it wrote, the exact stdout and stderr text,
 * and the exit code. The exit codes seen here are 0 on success, 2 for refused input, 1 for an
 * output that cannot be written, and 130 for an interrupted render. The OfflineRenderer tests skip
 * the command and run its own path in order: RenderOptions::parse, then setUp, then renderTo. This
 * lets them inspect the processor's clock, the bars it played and its pattern bank. Render lengths
 * are compared in samples through wavLength.
 */
#include "RenderTesting.h"

#include "engine/OfflineRenderer.h"
#include "engine/PresetLibrary.h"
#include "ondrel-render/RenderCommand.h"
#include "sequencer/GrooveGenerator.h"

#include "support/JuceStringPrinting.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
// A document holding only the parameter tree is a valid preset too.
void writeParametersOnlyPreset (const juce::File& file, float bpm)
{
    // The root holds only one PARAM child, for bpm, and nothing else of the processor's state.
    // Fast.ondrel is built this way, and its one bar at 160 BPM still comes out as 1.5 s, or 33075
    // samples at 22050 Hz.
    juce::XmlElement parameters ("OndrelParameters");
    auto* param = parameters.createNewChildElement ("PARAM");
    param->setAttribute ("id", "bpm");
    param->setAttribute ("value", bpm);
    // A failed ASSERT here returns only from this helper, not from the test that called it. The
    // test then goes on to render with whatever file is on disk.
    ASSERT_TRUE (parameters.writeTo (file));
}

// Each command line, rendered at 22050 Hz without a tail, must give exactly that many samples.
struct LengthCase
{
    juce::StringArray arguments;
    // This is 64-bit so it compares directly with what wavLength returns.
    juce::int64 samples;
};

// Each case writes over the same take.wav in the shared scratch folder. So each length is read
// right after its own render, before the next case runs.
void expectLengths (std::initializer_list<LengthCase> cases, const ScratchFolder& scratch, int blockSize)
{
    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        // These options go after the case's own arguments, so every case renders at 22050 Hz with
        // no tail. The expected counts depend on that rate.
        arguments.addArray ({ "--tail", "0", "--sample-rate", "22050", "--block-size", juce::String (blockSize), "-o",
                              "take.wav" });
        const auto result = runCommand (arguments, scratch.folder);

        EXPECT_EQ (result.exitCode, 0) << result.err;
        // The block sizes the callers pass (2048 and 4096) do not divide these counts, for example
        // 44100. So the file must be cut to the exact length, not rounded up to whole blocks.
        EXPECT_EQ (wavLength (scratch.file ("take.wav")), c.samples) << c.arguments.joinIntoString (" ");
    }
}
} // namespace

// Nothing sounds without the sequencer or MIDI, so the peak of this render is known whatever the voices do.
TEST (RenderCommand, WritesTheFileAndEndsWithPathDurationAndPeak)
{
    ScratchFolder scratch;
    // With no sequencer and no MIDI, nothing plays. The peak is therefore exactly zero, and the
    // report shows -inf whatever the voices would do.
    const auto result = runCommand ({ "--no-sequencer", "--seconds", "0.5", "--tail", "0.2", "--sample-rate", "22050",
                                      "--block-size", "100", "--bits", "16", "-o", "take.wav" },
                                    scratch.folder);

    EXPECT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");
    const auto target = scratch.file ("take.wav");
    // The whole stdout is compared, so the line holds the full path, the length with two decimals
    // (0.5 + 0.2 = 0.70 s) and the peak.
    EXPECT_EQ (result.out, "Wrote " + target.getFullPathName().toStdString() + " (0.70 s, peak -inf dBFS)\n");
    EXPECT_EQ (wavLength (target), 11025 + 4410); // 0.5 s played and 0.2 s of tail at 22050 Hz
    // Only the output file is left in the folder, so no side file or temporary file survives a
    // good render.
    EXPECT_EQ (scratch.fileNames(), juce::StringArray ("take.wav"));
}

TEST (RenderCommand, PeakIsReportedInDecibelsWithOneDecimal)
{
    EXPECT_EQ (RenderCommand::peakText (0.0f), juce::String ("-inf"));
    EXPECT_EQ (RenderCommand::peakText (1.0f), juce::String ("0.0"));
    // Here 20·log10(0.5) is about -6.02, which shows as -6.0 with one decimal. For 0.1 it is
    // exactly -20.
    EXPECT_EQ (RenderCommand::peakText (0.5f), juce::String ("-6.0"));
    EXPECT_EQ (RenderCommand::peakText (0.1f), juce::String ("-20.0"));
}

// Bars are counted at the tempo that plays: the preset's, unless --bpm overrides it.
TEST (RenderCommand, BarsFollowThePresetTempoAndBpmOverridesIt)
{
    ScratchFolder scratch;
    // Slow.ondrel is a full state tree with only the tempo changed to 90 BPM.
    writePreset (scratch.file ("Slow.ondrel"), [] (const ParameterReferences& p) -> std::vector<std::pair<juce::RangedAudioParameter*, float>> {
        return { { &p.bpm, 90.0f } };
    });
    writeParametersOnlyPreset (scratch.file ("Fast.ondrel"), 160.0f);

    // At 22050 Hz a bar is 4 beats. At 120 BPM that is 4 × 0.5 s = 2 s = 44100 samples. At 150
    // BPM, 2 bars are 8 × 0.4 s = 70560 samples. At 90 BPM, one bar is 4 × 60/90 s = 58800
    // samples. --seconds ignores the tempo, so 1.5 s gives 33075 samples even at 90 BPM.
    expectLengths (
        {
            { { "--bars", "1" }, 44100 },                                    // 120 BPM: 2 s
            { { "--bars", "2", "--bpm", "150" }, 70560 },                    // 3.2 s
            { { "--bars", "1", "--preset", "Slow.ondrel" }, 58800 },         // 90 BPM: 2.667 s
            { { "--bars", "1", "--preset", "Slow.ondrel", "--bpm", "120" }, 44100 },
            { { "--bars", "1", "--preset", "Fast.ondrel" }, 33075 },           // 160 BPM: 1.5 s
            { { "--seconds", "1.5", "--preset", "Slow.ondrel" }, 33075 },
        },
        scratch, 2048);
}

TEST (RenderCommand, AnInvalidPresetIsRefusedInTheEditorsWordsAndNothingIsWritten)
{
    ScratchFolder scratch;
    // There are three kinds of bad preset: plain text, well-formed XML with another root element,
    // and an empty file. Each must give the same refusal.
    ASSERT_TRUE (scratch.file ("x.ondrel").replaceWithText ("just some text"));
    ASSERT_TRUE (scratch.file ("Other.ondrel").replaceWithText ("<?xml version=\"1.0\"?>\n<SomethingElse version=\"2\"/>\n"));
    ASSERT_TRUE (scratch.file ("Empty.ondrel").create());

    for (const auto* name : { "x.ondrel", "Other.ondrel", "Empty.ondrel" })
    {
        const auto result = runCommand ({ "--preset", name, "-o", "take.wav" }, scratch.folder);

        // Exit 2, a message on stderr and an empty stdout: the preset is refused before anything
        // is rendered.
        EXPECT_EQ (result.exitCode, 2) << name;
        EXPECT_EQ (result.err, std::string ("ondrel-render: ") + name + " is not a valid Ondrel preset.\n");
        EXPECT_EQ (result.out, "");
    }
    EXPECT_FALSE (scratch.file ("take.wav").exists());
}

TEST (RenderCommand, APresetOrMidiFileThatDoesNotExistIsReportedAsMissing)
{
    ScratchFolder scratch;
    // The messages below give this absolute path, even though the command line names the file only
    // by its relative name.
    const auto missing = scratch.file ("Missing").getFullPathName().toStdString();

    const auto midi = runCommand ({ "--midi", "Missing", "-o", "take.wav" }, scratch.folder);
    EXPECT_EQ (midi.exitCode, 2);
    EXPECT_EQ (midi.err, "ondrel-render: --midi: " + missing + " does not exist\n");
    EXPECT_EQ (midi.out, "");

    // Neither a file nor the name of a preset.
    const auto preset = runCommand ({ "--preset", "Missing", "-o", "take.wav" }, scratch.folder);
    EXPECT_EQ (preset.exitCode, 2);
    // A --preset value is tried first as a file and then as a library name. So its message names
    // both, where --midi names only the file.
    EXPECT_EQ (preset.err, "ondrel-render: --preset: " + missing
                               + " does not exist, and no preset is named \"Missing\" (ondrel-render --list-presets lists them)\n");
    EXPECT_EQ (preset.out, "");
    // After both refusals the scratch folder is still empty.
    EXPECT_EQ (scratch.fileNames(), juce::StringArray());
}

// A factory preset by its name, in any case and with or without its style, plays as its own file would; a file of
// that name in the working folder comes first.
TEST (RenderCommand, APresetOfTheLibraryPlaysByName)
{
    ScratchFolder scratch;
    // This needs a library with at least one preset, since back() is called on it.
    const auto& entry = PresetLibrary::factoryPresets().back();
    OndrelProcessor reference;
    ASSERT_TRUE (reference.loadStateTree (PresetLibrary::read (entry)));
    const auto bpm = rawValue (reference, reference.parameterRefs.bpm);
    // One bar at the preset's own tempo and the default 44100 Hz: 4 beats × 60 / bpm seconds,
    // rounded to whole samples.
    const auto oneBar = (juce::int64) std::llround (4.0 * 60.0 / bpm * 44100.0);

    // The plain name, the name in capitals, and the style in lower case before a slash. Each must
    // find the same preset.
    for (const auto& name : { entry.name, entry.name.toUpperCase(), entry.style.toLowerCase() + "/" + entry.name })
    {
        const auto result = runCommand ({ "--preset", name, "--bars", "1", "--tail", "0", "-o", "take.wav" }, scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << name << ": " << result.err;
        EXPECT_EQ (wavLength (scratch.file ("take.wav")), oneBar) << name << " plays at its own tempo";
    }

    // A file whose path is the name wins over the library.
    writePreset (scratch.file (entry.name), [] (const ParameterReferences& p) { return std::vector<std::pair<juce::RangedAudioParameter*, float>> { { &p.bpm, 90.0f } }; });
    // The working folder now holds a file named exactly like the library entry. The file's tempo
    // must be the one heard.
    ASSERT_EQ (runCommand ({ "--preset", entry.name, "--bars", "1", "--tail", "0", "-o", "take.wav" }, scratch.folder).exitCode, 0);
    // 4 × 60 / 90 s = 2.667 s, which is 117600 samples at 44100 Hz. Without the file, the library
    // preset's own tempo would give another length.
    EXPECT_EQ (wavLength (scratch.file ("take.wav")), 117600) << "90 BPM, the file's";
}

TEST (RenderCommand, ListPresetsPrintsEveryFactoryPresetWithItsStyleAndTempo)
{
    // Listing reads no files, so the process's own working directory is enough here.
    const auto result = runCommand ({ "--list-presets" }, juce::File::getCurrentWorkingDirectory());
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.err, "");

    const auto lines = juce::StringArray::fromLines (juce::String (result.out).trimEnd());
    // Only the first lines are matched against the library, one line per entry in the same order.
    // Lines after them are allowed.
    ASSERT_GE (lines.size(), (int) PresetLibrary::factoryPresets().size());
    for (size_t i = 0; i < PresetLibrary::factoryPresets().size(); ++i)
    {
        const auto& entry = PresetLibrary::factoryPresets()[i];
        OndrelProcessor processor;
        ASSERT_TRUE (processor.loadStateTree (PresetLibrary::read (entry)));
        // The tempo is written with no decimals, so each line must end in, for example, " 120
        // BPM".
        const auto bpm = juce::String (rawValue (processor, processor.parameterRefs.bpm), 0);
        EXPECT_TRUE (lines[(int) i].startsWith (entry.path() + " ")) << lines[(int) i];
        EXPECT_TRUE (lines[(int) i].endsWith (" " + bpm + " BPM")) << lines[(int) i];
    }
}

TEST (RenderCommand, AnUnreadableMidiFileIsRefusedAndNothingIsWritten)
{
    ScratchFolder scratch;
    ASSERT_TRUE (scratch.file ("song.mid").replaceWithText ("MThd but not really"));

    const auto result = runCommand ({ "--midi", "song.mid", "-o", "take.wav" }, scratch.folder);

    EXPECT_EQ (result.exitCode, 2);
    EXPECT_EQ (result.err, "ondrel-render: --midi: song.mid is not a readable Standard MIDI File\n");
    EXPECT_FALSE (scratch.file ("take.wav").exists());
}

TEST (RenderCommand, AnUnwritableOutputExitsWithOne)
{
    ScratchFolder scratch;
    // The folder in the output path does not exist.
    const auto result = runCommand ({ "--seconds", "0.1", "-o", "no such folder/take.wav" }, scratch.folder);

    EXPECT_EQ (result.exitCode, 1);
    // rfind with start position 0 can only match at the very start, so this checks that stderr
    // begins with the message. Any detail after it is ignored.
    EXPECT_EQ (result.err.rfind ("ondrel-render: could not write " + scratch.file ("no such folder/take.wav").getFullPathName().toStdString(), 0), 0u)
        << result.err;
    EXPECT_EQ (scratch.fileNames(), juce::StringArray());
}

// Stems into something that is not a folder, or MIDI over a folder: refused before rendering, and nothing is written.
TEST (RenderCommand, UnwritableStemsOrMidiExitWithOneAndWriteNothing)
{
    const struct
    {
        juce::StringArray arguments;
        const char* target;
    } cases[] = {
        { { "--stems", "notes.txt" }, "notes.txt" },
        { { "--midi-out", "folder" }, "folder" },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new scratch folder, holding one file and one empty folder that are in
        // the way of the output.
        ScratchFolder scratch;
        ASSERT_TRUE (scratch.file ("notes.txt").replaceWithText ("a file"));
        ASSERT_TRUE (scratch.file ("folder").createDirectory());

        auto arguments = c.arguments;
        // The stems or MIDI target collides, while take.wav itself could be written.
        arguments.addArray ({ "--seconds", "0.1", "-o", "take.wav" });
        const auto result = runCommand (arguments, scratch.folder);

        EXPECT_EQ (result.exitCode, 1) << c.target;
        EXPECT_EQ (result.err.rfind ("ondrel-render: could not write " + scratch.file (c.target).getFullPathName().toStdString(), 0), 0u)
            << result.err;
        // Not even take.wav appears, so the targets are checked before any audio is written.
        EXPECT_EQ (scratch.fileNames(), juce::StringArray ({ "folder", "notes.txt" }));
        EXPECT_EQ (scratch.file ("folder").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (RenderCommand, AnInterruptedRenderKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    ScratchFolder scratch;
    // An earlier file sits where the output goes. It must survive the interruption unchanged.
    ASSERT_TRUE (scratch.file ("take.wav").replaceWithText ("last week's take"));

    // The third argument is set for this run only. The expected result is exit 130 with the
    // interruption message.
    const auto result = runCommand ({ "--seconds", "0.1", "-o", "take.wav" }, scratch.folder, true);

    EXPECT_EQ (result.exitCode, 130);
    EXPECT_EQ (result.err, "ondrel-render: interrupted; " + scratch.file ("take.wav").getFullPathName().toStdString()
                               + " was not written\n");
    EXPECT_EQ (scratch.file ("take.wav").loadFileAsString(), juce::String ("last week's take"));
    // The old file is still the only entry, so no temporary file is left beside it.
    EXPECT_EQ (scratch.fileNames(), juce::StringArray ("take.wav"));
}

// Without a length the render lasts 4 bars, or to the end of the MIDI file when that is later.
TEST (RenderCommand, DefaultLengthCoversFourBarsAndTheWholeMidiFile)
{
    ScratchFolder scratch;

    // Each file has a single track at 960 ticks per quarter note. A note-on sits at tick 0 and a
    // note-off at lastTick, so lastTick is where the file ends.
    const auto writeSong = [&] (const char* name, int lastTick)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, 48), lastTick);
        juce::MidiFile file;
        file.setTicksPerQuarterNote (960);
        file.addTrack (track);
        juce::FileOutputStream stream (scratch.file (name));
        file.writeTo (stream);
    };
    // 960 ticks is one beat, which is 0.5 s at the default 120 BPM.
    writeSong ("short.mid", 960);       // 0.5 s at the file's default 120 BPM
    writeSong ("long.mid", 960 * 20);   // 20 beats: 10 s

    // With no length given, the sequencer plays 4 bars, or 8 s = 176400 samples at 22050 Hz. When
    // MIDI ends later, the render runs to the MIDI's end: 10 s = 220500, plus one sample so the
    // last event's own sample is included. With --no-sequencer only the MIDI counts: 0.5 s is
    // 11025, plus 1 gives 11026. With no MIDI at all it falls back to the 4 bars.
    expectLengths (
        {
            { {}, 176400 },                                      // 4 bars at 120 BPM: 8 s
            { { "--midi", "short.mid" }, 176400 },
            { { "--midi", "long.mid" }, 220501 },                // up to and including the last event
            { { "--midi", "short.mid", "--no-sequencer" }, 11026 },
            { { "--no-sequencer" }, 176400 },
        },
        scratch, 4096);
}

// Even without a tail the sequencer is stopped at the asked length: the look-ahead rendered past it belongs to the
// tail.
TEST (OfflineRenderer, StartsTheSequencerFromTheTopAndStopsItAtTheAskedLength)
{
    ScratchFolder scratch;
    // Never set, so renderTo runs to the end.
    const std::atomic<bool> cancelled { false };

    const struct
    {
        juce::StringArray arguments;
        bool plays;
    } cases[] = {
        { { "--seconds", "0.01", "--tail", "0" }, true }, // one played block, then the look-ahead
        { { "--seconds", "0.01", "--tail", "0", "--no-sequencer" }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto options = RenderOptions::parse (c.arguments, scratch.folder);
        OfflineRenderer render (options);
        ASSERT_TRUE (render.setUp()) << render.getError();

        auto& clock = render.getProcessor().getEngine().getClock();
        // setUp must leave the clock stopped, so the first processed block is what starts it.
        EXPECT_FALSE (clock.isPlaying()) << "nothing runs before the first block";

        bool firstBlock = true, playedStepZero = false;
        // The double argument is ignored. std::exchange returns true only on the first call, so
        // only the state after the first block is recorded.
        const auto afterBlock = [&] (double)
        {
            // This is true only when the clock is running and still at step 0 after one block,
            // meaning it started from the top.
            if (std::exchange (firstBlock, false))
                playedStepZero = clock.isPlaying() && clock.getCurrentStep() == 0;
        };

        // The output must be opened before renderTo is given it.
        WavOutput out (scratch.file ("take.wav"), options.sampleRate, 2, options.format);
        ASSERT_TRUE (out.open());
        ASSERT_TRUE (render.renderTo (out, afterBlock, cancelled));

        EXPECT_EQ (playedStepZero, c.plays);
        EXPECT_FALSE (clock.isPlaying());
        // After the render the clock is stopped and at step -1. That holds even with --tail 0,
        // because the look-ahead rendered after the asked length counts as tail.
        EXPECT_EQ (clock.getCurrentStep(), -1);
    }
}

// A preset plays in its own mode, song or pattern, unless --song asks for the song; the bars it plays (which the
// MIDI export writes) follow the same choice.
TEST (OfflineRenderer, APresetPlaysItsOwnModeAndPatternUnlessSongIsAsked)
{
    ScratchFolder scratch;
    for (const auto mode : { PlayMode::Song, PlayMode::Pattern })
    {
        PreparedProcessor p;
        auto& engine = p.processor->getEngine();
        // The chain is patterns 3 then 7, and pattern 5 is selected. The two saved presets differ
        // only in their mode.
        engine.getPatternBank().setChain ({ 3, 7 });
        engine.getSongPlayer().selectPattern (5);
        engine.getSongPlayer().setMode (mode);
        ASSERT_TRUE (p.processor->createStateTree().createXml()->writeTo (
            scratch.file (mode == PlayMode::Song ? "Song.ondrel" : "Pattern.ondrel")));
    }

    const struct
    {
        juce::StringArray arguments;
        PlayMode mode;
        std::vector<int> bars;
    } cases[] = {
        { { "--preset", "Song.ondrel", "--bars", "3" }, PlayMode::Song, { 3, 7, 3 } },
        { { "--preset", "Pattern.ondrel", "--bars", "3" }, PlayMode::Pattern, { 5, 5, 5 } },
        { { "--preset", "Pattern.ondrel", "--song" }, PlayMode::Song, { 3, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        OfflineRenderer render (RenderOptions::parse (c.arguments, scratch.folder));
        ASSERT_TRUE (render.setUp()) << render.getError();
        EXPECT_EQ (render.getProcessor().getEngine().getSongPlayer().getMode(), c.mode);
        // In song mode, 3 bars walk the chain and wrap around: 3, 7, 3. In pattern mode the
        // selected pattern repeats: 5, 5, 5. --song with no length plays the chain once: 3, 7.
        EXPECT_EQ (render.getPlayedBars(), c.bars);
    }
}

// The seed's groove replaces the selected pattern - the demo's, or the one a preset selected - as whole 16-step
// patterns that loop, even where the preset played a song.
TEST (OfflineRenderer, GenerateWritesTheSeedsGrooveIntoTheSelectedPatternAndLoopsIt)
{
    ScratchFolder scratch;
    {
        PreparedProcessor p;
        auto& engine = p.processor->getEngine();
        // Pattern 5 gets a shorter length and a transpose, and the preset is in song mode. The
        // generated groove must undo all three.
        engine.getPatternBank().synthPatterns[5].length = 12;
        engine.getPatternBank().synthPatterns[5].transpose = 7;
        engine.getPatternBank().drumPatterns[5].length = 9;
        engine.getPatternBank().setChain ({ 1, 2 });
        engine.getSongPlayer().selectPattern (5);
        engine.getSongPlayer().setMode (PlayMode::Song);
        ASSERT_TRUE (p.processor->createStateTree().createXml()->writeTo (scratch.file ("Song.ondrel")));
    }

    const struct
    {
        juce::StringArray arguments;
        int pattern;
    } cases[] = {
        { { "--generate", "77" }, 0 },
        { { "--generate", "4294967295", "--preset", "Song.ondrel" }, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        OfflineRenderer render (RenderOptions::parse (c.arguments, scratch.folder));
        ASSERT_TRUE (render.setUp()) << render.getError();

        SynthPattern line;
        DrumPattern beat;
        // The reference groove is built from the same seed text. It is read as a large integer and
        // narrowed to 32 bits, so 4294967295 stays the largest seed.
        GrooveGenerator::generate (line, beat, (uint32_t) c.arguments[1].getLargeIntValue());

        auto& engine = render.getProcessor().getEngine();
        const auto& seenLine = engine.getPatternBank().synthPatterns[(size_t) c.pattern];
        const auto& seenBeat = engine.getPatternBank().drumPatterns[(size_t) c.pattern];
        // Only the first 16 steps are compared. Both patterns are expected to be 16 steps long
        // afterwards.
        for (size_t i = 0; i < 16; ++i)
        {
            EXPECT_TRUE (seenLine.steps[i].note == line.steps[i].note && seenLine.steps[i].gate == line.steps[i].gate
                         && seenLine.steps[i].accent == line.steps[i].accent && seenLine.steps[i].slide == line.steps[i].slide)
                << "step " << i;
            for (size_t row = 0; row < (size_t) DrumPattern::numRows; ++row)
                EXPECT_TRUE (seenBeat.steps[row][i].active == beat.steps[row][i].active
                             && seenBeat.steps[row][i].level == beat.steps[row][i].level)
                    << "row " << row << " step " << i;
        }
        EXPECT_EQ (seenLine.length, 16);
        // The preset's transpose of 7 is cleared, so the groove sounds at its generated pitch.
        EXPECT_EQ (seenLine.transpose, 0);
        EXPECT_EQ (seenBeat.length, 16);
        // Without a preset, the pattern selected at start-up is 0. With the preset it is the one
        // it selected, 5.
        EXPECT_EQ (engine.getSongPlayer().getSelectedPattern(), c.pattern);
        // Song mode is switched to pattern mode so that the generated pattern loops.
        EXPECT_EQ (engine.getSongPlayer().getMode(), PlayMode::Pattern);
    }
}

// A seed is all it takes to share a render: the same seed gives the same file, another seed another one.
TEST (RenderCommand, GenerateRendersTheSameFileForTheSameSeed)
{
    ScratchFolder scratch;
    const auto render = [&] (const juce::String& seed, const juce::String& name)
    {
        const auto result = runCommand ({ "--generate", seed, "--bars", "1", "--tail", "0", "--sample-rate", "22050", "-o", name },
                                        scratch.folder);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        return readWav (scratch.file (name));
    };
    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // An empty or failed render never counts as the same. Otherwise two failures would make
        // the first check pass.
        if (a.getNumSamples() != b.getNumSamples() || a.getNumSamples() == 0)
            return false;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return false;
        return true;
    };

    const auto first = render ("2024", "a.wav");
    EXPECT_TRUE (same (first, render ("2024", "b.wav")));
    // A different seed must change at least one sample of a render that is otherwise the same.
    EXPECT_FALSE (same (first, render ("2025", "c.wav")));
    EXPECT_GT (first.getMagnitude (0, first.getNumSamples()), 0.01f) << "the groove must be heard";
}
