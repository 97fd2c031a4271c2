#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <optional>

// What one run of ondrel-render was asked to do, read from its command line.
struct RenderOptions
{
    enum class SampleFormat
    {
        int16,
        int24,
        float32
    };

    static constexpr int defaultBars = 4;
    static constexpr int defaultSampleRate = 44100;
    static constexpr int defaultBlockSize = 512;

    // A tail of no fixed length ends once the output has stayed below quietDecibels for quietSeconds, far enough down
    // that no echo or reverb is heard to stop, and after maxTailSeconds at most.
    static constexpr float quietDecibels = -90.0f;
    static constexpr double quietSeconds = 0.5;
    static constexpr double maxTailSeconds = 60.0;

    // Length of the played part; neither set means the default length (see OfflineRenderer).
    std::optional<int> bars;
    std::optional<double> seconds;

    int sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    std::optional<double> bpm;
    juce::File preset;
    juce::String presetName; // as typed: when no file has that path, a preset of the library by that name
    juce::File midi;
    bool sequencer = true;
    std::optional<uint32_t> generateSeed; // a new bass line and beat from this seed replace the selected pattern
    bool song = false; // the song once through, not the selected pattern over and over
    std::optional<double> tailSeconds; // none: until the output has stayed quiet (see OfflineRenderer)
    SampleFormat format = SampleFormat::int24;
    bool noiseShaping = false; // 16-bit files only: the dither's error shaped, instead of white
    juce::File output;
    juce::File midiOutput; // none: no MIDI file
    juce::File stemsFolder; // none: no stems

    // Set by the window's export, never from the command line: the instrument's state to start from instead of a
    // preset, and the pattern that loops when the song does not play.
    juce::ValueTree state;
    std::optional<int> pattern;
    std::optional<int> songStartBar; // the song plays from this bar (its loop range, when it has one)

    bool showHelp = false;
    bool showVersion = false;
    bool listPresets = false;

    // One line naming the option and what it accepts; empty when the command line was accepted.
    juce::String error;

    // Relative paths are taken from workingDirectory.
    static RenderOptions parse (const juce::StringArray& arguments, const juce::File& workingDirectory);

    static juce::String usage();

    static int bitsPerSample (SampleFormat format) noexcept { return format == SampleFormat::int16 ? 16 : format == SampleFormat::int24 ? 24 : 32; }
};
