/*
 * Checks how ondrel-render reads its command line. Most tests call RenderOptions::parse directly
 * and look at the fields it fills in or at its error text. Parse only resolves paths against the
 * given folder, so a fixed made-up directory is used and nothing is touched on disk. The refusal
 * test also runs each bad command line through RenderCommand::run with an output in a scratch
 * folder, to show that a parse error reaches stderr and exits with 2 before anything is written.
 * Help and version go through RenderCommand::run as well and are checked on the streams passed in.
 */
#include "engine/RenderOptions.h"
#include "ondrel-render/RenderCommand.h"

#include "support/JuceStringPrinting.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace
{
// A fixed absolute path, so resolved file names can be compared as exact strings. Parse only joins
// paths to it and never reads from it.
const juce::File workingDirectory ("/home/user/grooves");

// Every test in this file parses against the same folder.
RenderOptions parse (const juce::StringArray& arguments) { return RenderOptions::parse (arguments, workingDirectory); }
} // namespace

TEST (RenderOptions, DefaultsAreFourBarsOfTheStartUpSoundAt44100Into24BitOndrelWav)
{
    // An empty command line must parse with no error and leave every optional field unset.
    const auto options = parse ({});

    EXPECT_EQ (options.error, juce::String());
    EXPECT_FALSE (options.bars.has_value());
    EXPECT_FALSE (options.seconds.has_value());
    EXPECT_FALSE (options.bpm.has_value());
    EXPECT_EQ (options.sampleRate, 44100);
    EXPECT_EQ (options.blockSize, 512);
    // An unset tail means the render runs until quiet, not a tail of zero.
    EXPECT_FALSE (options.tailSeconds.has_value()); // until quiet
    EXPECT_EQ (options.format, RenderOptions::SampleFormat::int24);
    EXPECT_TRUE (options.sequencer);
    EXPECT_EQ (options.preset, juce::File());
    EXPECT_EQ (options.midi, juce::File());
    // With no -o, the output is ondrel.wav in the working folder.
    EXPECT_EQ (options.output.getFullPathName(), juce::String ("/home/user/grooves/ondrel.wav"));
    EXPECT_FALSE (options.showHelp);
    EXPECT_FALSE (options.generateSeed.has_value());
}

TEST (RenderOptions, AcceptsEveryOptionAtTheEdgesOfItsRange)
{
    using Check = std::function<bool (const RenderOptions&)>;
    const struct
    {
        juce::StringArray arguments;
        Check holds;
    } cases[] = {
        { { "--bars", "1" }, [] (auto& o) { return o.bars == 1; } },
        { { "--bars", "999" }, [] (auto& o) { return o.bars == 999; } },
        { { "--seconds", "0.01" }, [] (auto& o) { return o.seconds == 0.01; } },
        { { "--seconds", "3600" }, [] (auto& o) { return o.seconds == 3600.0; } },
        { { "--sample-rate", "22050" }, [] (auto& o) { return o.sampleRate == 22050; } },
        { { "--sample-rate", "192000" }, [] (auto& o) { return o.sampleRate == 192000; } },
        { { "--block-size", "1" }, [] (auto& o) { return o.blockSize == 1; } },
        { { "--block-size", "8192" }, [] (auto& o) { return o.blockSize == 8192; } },
        { { "--bpm", "60" }, [] (auto& o) { return o.bpm == 60.0; } },
        { { "--bpm", "200" }, [] (auto& o) { return o.bpm == 200.0; } },
        { { "--bpm", "97.5" }, [] (auto& o) { return o.bpm == 97.5; } },
        { { "--tail", "0" }, [] (auto& o) { return o.tailSeconds == 0.0; } },
        { { "--tail", "60" }, [] (auto& o) { return o.tailSeconds == 60.0; } },
        { { "--bits", "16" }, [] (auto& o) { return o.format == RenderOptions::SampleFormat::int16; } },
        { { "--bits", "24" }, [] (auto& o) { return o.format == RenderOptions::SampleFormat::int24; } },
        { { "--bits", "32f" }, [] (auto& o) { return o.format == RenderOptions::SampleFormat::float32; } },
        { { "--bits", "16", "--noise-shaping" },
          [] (auto& o) { return o.noiseShaping && o.format == RenderOptions::SampleFormat::int16; } },
        { { "--no-sequencer" }, [] (auto& o) { return ! o.sequencer; } },
        { { "--song" }, [] (auto& o) { return o.song; } },
        { { "--stems", "stems" }, [] (auto& o) { return o.stemsFolder.getFullPathName() == "/home/user/grooves/stems"; } },
        { { "--midi-out", "out/song.mid" },
          [] (auto& o) { return o.midiOutput.getFullPathName() == "/home/user/grooves/out/song.mid"; } },
        { { "--help" }, [] (auto& o) { return o.showHelp; } },
        { { "-h" }, [] (auto& o) { return o.showHelp; } },
        { { "--version" }, [] (auto& o) { return o.showVersion; } },
        { { "-o", "out/take.wav" },
          [] (auto& o) { return o.output.getFullPathName() == "/home/user/grooves/out/take.wav"; } },
        { { "-o", "/tmp/take.wav" }, [] (auto& o) { return o.output.getFullPathName() == "/tmp/take.wav"; } },
        { { "--midi", "song.mid" }, [] (auto& o) { return o.midi.getFullPathName() == "/home/user/grooves/song.mid"; } },
        { { "--preset", "/p/Bass.ondrel" }, [] (auto& o) { return o.preset.getFullPathName() == "/p/Bass.ondrel"; } },
        { { "--generate", "0" }, [] (auto& o) { return o.generateSeed == 0u; } },
        { { "--generate", "4294967295" }, [] (auto& o) { return o.generateSeed == 4294967295u; } },
        { { "--bars", "2", "--bars", "3" }, [] (auto& o) { return o.bars == 3; } }, // the last one counts
    };

    // Every case, including the lowest and highest allowed values, must parse with no error and
    // give the value it was asked for.
    for (const auto& c : cases)
    {
        const auto options = parse (c.arguments);
        EXPECT_EQ (options.error, juce::String()) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (c.holds (options)) << c.arguments.joinIntoString (" ");
    }
}

// Each refusal is one line naming the option and what it accepts; the program exits with 2 and writes nothing.
TEST (RenderOptions, BadValuesAreRefusedWithOneLineAndExitCodeTwo)
{
    // Messages are compared whole. An empty --bpm value is refused as not a number, while an empty
    // --stems value is refused as missing. A bare word like take.wav is read as an unknown option,
    // not as the output file.
    const struct
    {
        juce::StringArray arguments;
        const char* message;
    } cases[] = {
        { { "--bars", "0" }, "--bars must be a whole number from 1 to 999, not \"0\"" },
        { { "--bars", "1000" }, "--bars must be a whole number from 1 to 999, not \"1000\"" },
        { { "--bars", "2.5" }, "--bars must be a whole number from 1 to 999, not \"2.5\"" },
        { { "--bars", "four" }, "--bars must be a whole number from 1 to 999, not \"four\"" },
        { { "--bars" }, "--bars needs a value: a whole number from 1 to 999" },
        { { "--seconds", "0" }, "--seconds must be a number from 0.01 to 3600, not \"0\"" },
        { { "--seconds", "3600.5" }, "--seconds must be a number from 0.01 to 3600, not \"3600.5\"" },
        { { "--sample-rate", "22049" }, "--sample-rate must be a whole number from 22050 to 192000, not \"22049\"" },
        { { "--sample-rate", "192001" }, "--sample-rate must be a whole number from 22050 to 192000, not \"192001\"" },
        { { "--sample-rate", "44100.5" }, "--sample-rate must be a whole number from 22050 to 192000, not \"44100.5\"" },
        { { "--block-size", "0" }, "--block-size must be a whole number from 1 to 8192, not \"0\"" },
        { { "--block-size", "8193" }, "--block-size must be a whole number from 1 to 8192, not \"8193\"" },
        { { "--bpm", "59.9" }, "--bpm must be a number from 60 to 200, not \"59.9\"" },
        { { "--bpm", "201" }, "--bpm must be a number from 60 to 200, not \"201\"" },
        { { "--bpm", "120x" }, "--bpm must be a number from 60 to 200, not \"120x\"" },
        { { "--bpm", "nan" }, "--bpm must be a number from 60 to 200, not \"nan\"" },
        { { "--bpm", "" }, "--bpm must be a number from 60 to 200, not \"\"" },
        { { "--tail", "-1" }, "--tail must be a number from 0 to 60, not \"-1\"" },
        { { "--tail", "61" }, "--tail must be a number from 0 to 60, not \"61\"" },
        { { "--bits", "8" }, "--bits must be 16, 24 or 32f, not \"8\"" },
        { { "--bits", "32" }, "--bits must be 16, 24 or 32f, not \"32\"" },
        { { "--bits" }, "--bits needs a value: 16, 24 or 32f" },
        { { "--midi" }, "--midi needs a value: a Standard MIDI File" },
        { { "--preset" }, "--preset needs a value: a .ondrel preset file or a preset's name" },
        { { "-o" }, "-o needs a value: the WAV file to write" },
        { { "--generate", "-1" }, "--generate must be a whole number from 0 to 4294967295, not \"-1\"" },
        { { "--generate", "4294967296" }, "--generate must be a whole number from 0 to 4294967295, not \"4294967296\"" },
        { { "--generate", "7.5" }, "--generate must be a whole number from 0 to 4294967295, not \"7.5\"" },
        { { "--generate", "acid" }, "--generate must be a whole number from 0 to 4294967295, not \"acid\"" },
        { { "--generate" }, "--generate needs a value: a whole number from 0 to 4294967295" },
        { { "--loud" }, "unknown option \"--loud\" (ondrel-render --help lists the options)" },
        { { "take.wav" }, "unknown option \"take.wav\" (ondrel-render --help lists the options)" },
        { { "--bars", "4", "--seconds", "2" }, "--bars and --seconds cannot be used together" },
        { { "--midi-out" }, "--midi-out needs a value: the MIDI file to write" },
        { { "--stems", "" }, "--stems needs a value: the folder for the stems" },
        { { "--midi-out", "song.mid", "--no-sequencer" }, "--midi-out and --no-sequencer cannot be used together" },
        { { "--song", "--no-sequencer" }, "--song and --no-sequencer cannot be used together" },
    };

    ScratchFolder scratch;
    // If a refusal did not stop the run, it would write here inside the scratch folder and fail
    // the final check, instead of writing into the made-up working folder.
    const auto output = scratch.file ("take.wav");

    for (const auto& c : cases)
    {
        EXPECT_EQ (parse (c.arguments).error, juce::String (c.message));

        auto arguments = c.arguments;
        // -o goes first, so the bad arguments stay last. A missing value then really ends the
        // command line.
        arguments.insert (0, output.getFullPathName());
        arguments.insert (0, "-o");
        std::ostringstream out, err;
        const std::atomic<bool> cancelled { false };

        // The same arguments must end run with 2, so every parse error leads to that exit code.
        EXPECT_EQ (RenderCommand::run (arguments, scratch.folder, out, err, cancelled, false), 2) << c.message;
        // stderr holds only the parse message, with the program's prefix and one newline.
        EXPECT_EQ (err.str(), std::string ("ondrel-render: ") + c.message + "\n");
        EXPECT_EQ (out.str(), "");
        // Nothing is written for a refused command line.
        EXPECT_FALSE (output.exists()) << c.message;
    }
}

TEST (RenderOptions, HelpListsEveryOptionOnStdoutAndExitsWithZero)
{
    std::ostringstream out, err;
    const std::atomic<bool> cancelled { false };

    EXPECT_EQ (RenderCommand::run ({ "--help" }, workingDirectory, out, err, cancelled, false), 0);
    EXPECT_EQ (err.str(), "");

    // "-o " has a trailing space because "-o" alone would also be found inside "--midi-out" and
    // prove nothing.
    for (const auto* option : { "--preset", "--bars", "--seconds", "--sample-rate", "--block-size", "--bpm", "--midi",
                                 "--no-sequencer", "--generate", "--song", "--tail", "--bits", "--noise-shaping", "-o ",
                                 "--stems", "--midi-out", "--help", "--version" })
        EXPECT_NE (out.str().find (option), std::string::npos) << "help does not mention " << option;
}

TEST (RenderOptions, VersionPrintsTheProjectsVersionAloneAndExitsWithZero)
{
    // One line, name then number: the form the manual page's generator reads.
    std::ostringstream out, err;
    const std::atomic<bool> cancelled { false };

    EXPECT_EQ (RenderCommand::run ({ "--version" }, workingDirectory, out, err, cancelled, false), 0);
    // ONDREL_PROJECT_VERSION is joined to the string literals at compile time. stdout must be
    // exactly the name, one space, the version and a newline.
    EXPECT_EQ (out.str(), "ondrel-render " ONDREL_PROJECT_VERSION "\n");
    EXPECT_EQ (err.str(), "");
}
