/*
 * Parses the offline renderer's command line into RenderOptions and writes its help text, both
 * from one table of options. Each option pairs its spellings, value name and help line with a
 * reader that sets one field. The numeric options share a range check whose description also forms
 * their error text. parse walks the arguments left to right, stops at the first fault with error
 * set, then checks combinations a single option cannot; usage prints the table in order and adds
 * notes on defaults and exit codes.
 */
#include "engine/RenderOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The accepted range of a numeric option, in the words its error message uses.
struct NumberRange
{
    // Inclusive bounds.
    double minimum, maximum;
    // Refuses a fractional value, such as 4.5 bars.
    bool wholeNumber;

    juce::String describe() const
    {
        // Whole numbers in full: a seed's upper limit must not turn into 4.29497e+09.
        const auto text = [] (double v) { return v == std::floor (v) ? juce::String ((juce::int64) v) : juce::String (v, 2); };
        return juce::String (wholeNumber ? "a whole number" : "a number") + " from " + text (minimum) + " to "
               + text (maximum);
    }
};

constexpr NumberRange barsRange { 1, 999, true };
constexpr NumberRange secondsRange { 0.01, 3600, false };
constexpr NumberRange sampleRateRange { 22050, 192000, true };
constexpr NumberRange blockSizeRange { 1, 8192, true };
constexpr NumberRange bpmRange { 60, 200, false };
constexpr NumberRange tailRange { 0, RenderOptions::maxTailSeconds, false };
// The full range of a 32-bit unsigned value, so the cast in --generate never wraps.
constexpr NumberRange seedRange { 0, 4294967295.0, true };

// The whole text must be the number: no trailing junk, no "inf" or "nan".
std::optional<double> readNumber (const juce::String& text, const NumberRange& range)
{
    const auto s = text.toStdString();
    double value = 0;
    // from_chars ignores the process locale, skips no leading whitespace and takes no leading "+".
    // So "1,5", " 120" and "+120" all leave end short of the text and are refused.
    const auto [end, ec] = std::from_chars (s.data(), s.data() + s.size(), value);

    // "1e3" passes as 1000; "inf" and "nan" parse, but isfinite refuses them.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || ! std::isfinite (value))
        return std::nullopt;
    // "4.0" passes as a whole number, "4.5" does not.
    if (range.wholeNumber && value != std::floor (value))
        return std::nullopt;
    if (value < range.minimum || value > range.maximum)
        return std::nullopt;
    return value;
}

// One command-line option: its names, its value as the help shows it, and how a value is read. A switch has no
// value; for the others, accepts says in the error messages what the value must be.
struct Option
{
    using Read = std::function<bool (RenderOptions&, const juce::String& value, const juce::File& workingDirectory)>;

    // Compared by isCalled after splitting at commas.
    const char* names; // "-h, --help": every spelling, as the help lists them
    const char* valueName;
    const char* help;
    juce::String accepts;
    // Set for paths, --preset and --bits. For these, -o "" is reported as a missing value instead
    // of resolving to the working directory.
    bool emptyIsMissing; // an empty text counts as no value at all
    Read read;           // false when it refuses the value

    // A null valueName marks a switch, and parse then consumes no argument for it.
    bool takesValue() const noexcept { return valueName != nullptr; }

    // Splits at commas and trims, so "-h, --help" matches "-h" or "--help" exactly. The match is
    // case-sensitive: "--Help" is unknown.
    bool isCalled (const juce::String& name) const
    {
        auto spellings = juce::StringArray::fromTokens (names, ",", {});
        spellings.trim();
        return spellings.contains (name);
    }
};

Option number (const char* name, const char* valueName, const char* help, NumberRange range,
               std::function<void (RenderOptions&, double)> set)
{
    // emptyIsMissing is false here, so an empty number reaches readNumber, which refuses it with
    // the range message.
    return { name, valueName, help, range.describe(), false,
             [range, set] (RenderOptions& options, const juce::String& text, const juce::File&)
             {
                 const auto value = readNumber (text, range);
                 if (value)
                     set (options, *value);
                 return value.has_value();
             } };
}

// Relative paths are taken from the working directory.
Option file (const char* name, const char* valueName, const char* help, const char* accepts, juce::File RenderOptions::*member)
{
    return { name, valueName, help, accepts, true,
             [member] (RenderOptions& options, const juce::String& path, const juce::File& workingDirectory)
             {
                 // getChildFile keeps an absolute path as given; a relative one, such as
                 // "out/a.wav", lands under the working directory.
                 options.*member = workingDirectory.getChildFile (path);
                 return true;
             } };
}

Option flag (const char* names, const char* help, std::function<void (RenderOptions&)> set)
{
    // With no value name, takesValue is false and parse calls read with an empty text.
    return { names, nullptr, help, {}, false,
             [set] (RenderOptions& options, const juce::String&, const juce::File&)
             {
                 set (options);
                 return true;
             } };
}

bool readFormat (RenderOptions& options, const juce::String& text, const juce::File&)
{
    using Format = RenderOptions::SampleFormat;

    // Matched exactly and case-sensitively, so "32F" or "24bit" is refused.
    for (const auto& [name, format] : { std::pair { "16", Format::int16 }, { "24", Format::int24 }, { "32f", Format::float32 } })
    {
        if (text == name)
        {
            options.format = format;
            return true;
        }
    }
    return false;
}

// In the order the help lists them.
const std::vector<Option>& optionTable()
{
    using O = RenderOptions;
    // Built once. This order is the order usage prints and the order parse searches, so the first
    // entry with a given spelling wins.
    static const std::vector<Option> table {
        { "--preset", "NAME|FILE", "load a preset first: a .ondrel file, or a preset of the library by name\n"
          "                        (\"Deep Pulse\" or \"House/Deep Pulse\"; --list-presets lists them)",
          "a .ondrel preset file or a preset's name", true,
          [] (O& o, const juce::String& text, const juce::File& workingDirectory)
          {
              // Keeps both the path resolved against the working directory and the text as typed.
              o.preset = workingDirectory.getChildFile (text);
              o.presetName = text;
              return true;
          } },
        flag ("--list-presets", "list the factory presets by style, then the user's own, and exit",
              [] (O& o) { o.listPresets = true; }),
        number ("--bars", "N", "length in bars, 1 to 999 (default 4)", barsRange, [] (O& o, double v) { o.bars = (int) v; }),
        number ("--seconds", "S", "length in seconds, 0.01 to 3600 (instead of --bars)", secondsRange,
                [] (O& o, double v) { o.seconds = v; }),
        number ("--sample-rate", "R", "22050 to 192000 (default 44100)", sampleRateRange,
                [] (O& o, double v) { o.sampleRate = (int) v; }),
        number ("--block-size", "B", "samples per processed block, 1 to 8192 (default 512)", blockSizeRange,
                [] (O& o, double v) { o.blockSize = (int) v; }),
        number ("--bpm", "X", "tempo, 60 to 200 (default: the preset's, else 120)", bpmRange, [] (O& o, double v) { o.bpm = v; }),
        file ("--midi", "FILE.mid", "play a Standard MIDI File: channel 10 plays the drums, the others the synth",
              "a Standard MIDI File", &O::midi),
        flag ("--no-sequencer", "leave the sequencer stopped (MIDI only)", [] (O& o) { o.sequencer = false; }),
        number ("--generate", "SEED", "play a new bass line and beat made from SEED, 0 to 4294967295", seedRange,
                [] (O& o, double v) { o.generateSeed = (uint32_t) v; }),
        flag ("--song", "play the song once through (default length: the song's bars)", [] (O& o) { o.song = true; }),
        number ("--tail", "S", "seconds of tail after the end, 0 to 60 (default: until quiet)", tailRange,
                [] (O& o, double v) { o.tailSeconds = v; }),
        { "--bits", "16|24|32f", "sample format (default 24): 16-bit is dithered, 24-bit rounded", "16, 24 or 32f", true,
          readFormat },
        flag ("--noise-shaping", "shape the 16-bit dither's noise away from the middle of the spectrum",
              [] (O& o) { o.noiseShaping = true; }),
        file ("-o", "OUT.wav", "output file (default ondrel.wav)", "the WAV file to write", &O::output),
        file ("--stems", "DIR", "also write one WAV per mixer strip and effect return into DIR (made if missing)",
              "the folder for the stems", &O::stemsFolder),
        file ("--midi-out", "FILE.mid", "also write what the sequencer plays as a Standard MIDI File",
              "the MIDI file to write", &O::midiOutput),
        flag ("-h, --help", "show this help", [] (O& o) { o.showHelp = true; }),
        flag ("--version", "show the version", [] (O& o) { o.showVersion = true; }),
    };
    return table;
}
} // namespace

// Every field keeps its RenderOptions default except the output, which depends on the working
// directory.
RenderOptions RenderOptions::parse (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    RenderOptions options;
    options.output = workingDirectory.getChildFile ("ondrel.wav");

    // A failed parse still returns options: error is set, and whatever was read before the fault
    // remains.
    const auto fail = [&options] (const juce::String& message)
    {
        options.error = message;
        return options;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& name = arguments[i];
        const auto& table = optionTable();
        // Looked up by the whole argument text, so "--bars=4" is not split and counts as an
        // unknown option.
        const auto option = std::find_if (table.begin(), table.end(), [&] (const Option& o) { return o.isCalled (name); });

        if (option == table.end())
            return fail ("unknown option \"" + name + "\" (ondrel-render --help lists the options)");

        if (! option->takesValue())
        {
            // A switch given twice simply sets its field again.
            option->read (options, {}, workingDirectory);
            continue;
        }

        // Makes sure a value follows before taking it: "--bars" as the last argument fails here,
        // as does -o "". The next argument is never checked for being an option, so "--bars
        // --song" reads "--song" as the bar count and fails the number check.
        if (i + 1 >= arguments.size() || (option->emptyIsMissing && arguments[i + 1].isEmpty()))
            return fail (name + " needs a value: " + option->accepts);

        // ++i consumes the value, so the loop resumes at the argument after it.
        const auto& value = arguments[++i];
        if (! option->read (options, value, workingDirectory))
            return fail (name + " must be " + option->accepts + ", not \"" + value + "\"");
    }

    // Checked after the loop, so the two options clash whichever order they are given in.
    if (options.bars && options.seconds)
        return fail ("--bars and --seconds cannot be used together");

    // --song and --midi-out each need the sequencer, so either of them alongside --no-sequencer
    // fails, in any order.
    for (const auto& [used, name] : { std::pair { options.song, "--song" }, { options.midiOutput != juce::File(), "--midi-out" } })
        if (used && ! options.sequencer)
            return fail (juce::String (name) + " and --no-sequencer cannot be used together");

    return options;
}

// Each table line is two spaces, the spelling and value name padded to 20 characters, two more
// spaces, then the help. The help therefore starts at column 24, which is why the --preset help's
// second line is indented 24 spaces.
juce::String RenderOptions::usage()
{
    juce::String text = "Usage: ondrel-render [options]\n"
                        "Renders the instrument offline to a WAV file: the start-up sound with its demo patterns, from the top.\n"
                        "\n";

    for (const auto& option : optionTable())
    {
        const auto spelling = juce::String (option.names) + (option.takesValue() ? " " + juce::String (option.valueName) : "");
        text << "  " << spelling.paddedRight (' ', 20) << "  " << option.help << "\n";
    }

    return text + "\n"
                  "Without --bars or --seconds the render lasts 4 bars (with --song the song's bars), or to the end of\n"
                  "the MIDI file if that is later;\n"
                  "with --no-sequencer and --midi it lasts to the end of the MIDI file.\n"
                  "--generate replaces the selected pattern (of the preset, else the demo's) with a line and a beat of\n"
                  "16 steps made from the seed alone, and loops it; the same seed gives the same groove everywhere.\n"
                  "Without --tail the tail ends once the output has stayed below -90 dBFS for half a second\n"
                  "plus the delay time, after 60 s at most.\n"
                  "Exit codes: 0 written, 1 could not write the file, 2 bad command line, preset or MIDI file,\n"
                  "130 interrupted.\n";
}
