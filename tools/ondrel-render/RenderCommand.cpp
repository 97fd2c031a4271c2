/*
 * Runs the command line end to end. Options are parsed; help, version and the preset list are
 * answered at once. Otherwise the renderer is set up and every output is opened or checked before
 * any audio is rendered: the main WAV, the MIDI target and each stem. A false render result is
 * sorted into a write failure or an interruption by looking for a recorded WavOutput error. Only a
 * full render commits the WAV, then the stems, then writes the MIDI file. Each outcome maps to one
 * of RenderCommand's exit codes.
 */
#include "RenderCommand.h"

#include "engine/MidiExport.h"
#include "engine/OfflineRenderer.h"
#include "engine/OndrelVersion.h"
#include "engine/ParameterIds.h"
#include "engine/PresetFile.h"
#include "engine/PresetLibrary.h"
#include "engine/RenderOptions.h"
#include "engine/WavOutput.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Every message carries the program name as its prefix and is flushed at once.
void printError (std::ostream& err, const juce::String& message)
{
    err << "ondrel-render: " << message << "\n";
    err.flush();
}

// Redraws one line in place; only used when stderr is a terminal.
class ProgressBar
{
public:
    explicit ProgressBar (std::ostream& stream) : err (stream) {}

    void show (double fraction)
    {
        // Redraws only when the whole percent changes: 0.375 gives 37, and 37*40/100 fills 14 of
        // the 40 cells.
        const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
        if (percent == lastPercent)
            return;
        lastPercent = percent;

        const auto filled = percent * width / 100;
        err << "\r[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString ("-", width - filled)
            << "] " << juce::String (percent).paddedLeft (' ', 3) << "%";
        err.flush();
    }

    void clear()
    {
        // If show never ran, nothing was drawn, so a run without a terminal gets no stray carriage
        // return.
        if (lastPercent < 0)
            return;
        // The drawn line is 47 characters ("[", 40 cells, "] ", three digits, "%"); width + 8
        // spaces covers it.
        err << "\r" << juce::String::repeatedString (" ", width + 8) << "\r";
        err.flush();
    }

private:
    static constexpr int width = 40;
    std::ostream& err;
    int lastPercent = -1;
};
// One line a preset: its style and name as --preset takes them, its tempo, and where a user's own lives.
void listPresets (std::ostream& out)
{
    const PresetLibrary library (PresetFile::defaultFolder());
    for (const auto& entry : library.getEntries())
    {
        // A preset without an OndrelParameters child or bpm entry yields a void value, and its
        // tempo column is left blank.
        const auto parameters = PresetLibrary::read (entry).getChildWithName ("OndrelParameters");
        const auto bpm = parameters.getChildWithProperty ("id", ParameterIds::bpm).getProperty ("value");
        auto line = entry.path().paddedRight (' ', 32) + (bpm.isVoid() ? juce::String() : juce::String ((double) bpm, 0) + " BPM");
        // Factory presets end after the tempo, while user presets add their file path at column
        // 42; trimEnd drops the padding left on short lines.
        if (! entry.factory)
            line = line.paddedRight (' ', 42) + entry.file.getFullPathName();
        out << line.trimEnd() << "\n";
    }
    out.flush();
}
} // namespace

juce::String RenderCommand::peakText (float peak)
{
    // The negated test also catches zero, negative values and NaN. For example, 0.5 gives
    // 20*log10(0.5) = -6.02, printed "-6.0", and 1.0 gives "0.0".
    if (! (peak > 0.0f))
        return "-inf";
    return juce::String (20.0 * std::log10 ((double) peak), 1);
}

int RenderCommand::run (const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                        std::ostream& err, const std::atomic<bool>& cancelled, bool showProgress)
{
    const auto options = RenderOptions::parse (arguments, workingDirectory);

    // The parse error is checked before showHelp, so --help given with a bad option still exits
    // with 2.
    if (options.error.isNotEmpty())
    {
        printError (err, options.error);
        return exitBadInput;
    }

    if (options.showHelp)
    {
        out << RenderOptions::usage();
        out.flush();
        return exitWritten;
    }

    if (options.showVersion)
    {
        out << "ondrel-render " << OndrelVersion::text << "\n";
        out.flush();
        return exitWritten;
    }

    if (options.listPresets)
    {
        listPresets (out);
        return exitWritten;
    }

    OfflineRenderer render (options);
    if (! render.setUp())
    {
        printError (err, render.getError());
        return exitBadInput;
    }

    WavOutput wav (options.output, options.sampleRate, 2, options.format, options.noiseShaping);
    if (! wav.open())
    {
        printError (err, wav.getError());
        return exitCouldNotWrite;
    }

    // Refused before anything is rendered, as an unwritable WAV file is.
    if (options.midiOutput.isDirectory())
    {
        printError (err, "could not write " + options.midiOutput.getFullPathName() + ": it is a folder");
        return exitCouldNotWrite;
    }

    // Stems go into the folder under their own names, each through its own temporary file.
    std::vector<std::unique_ptr<WavOutput>> stemFiles;
    std::vector<WavOutput*> stems;
    if (options.stemsFolder != juce::File())
    {
        // An existing folder is used as it is; otherwise it is created, and if that fails nothing
        // is rendered.
        if (! options.stemsFolder.isDirectory() && ! options.stemsFolder.createDirectory())
        {
            printError (err, "could not write " + options.stemsFolder.getFullPathName() + ": not a folder that can be made");
            return exitCouldNotWrite;
        }

        // Each stem is opened here, so an unwritable target stops the run before rendering, as the
        // main file does.
        for (int k = 0; k < OfflineRenderer::numStems; ++k)
        {
            const auto target = options.stemsFolder.getChildFile (OfflineRenderer::stemName (k) + ".wav");
            stemFiles.push_back (
                std::make_unique<WavOutput> (target, options.sampleRate, 2, options.format, options.noiseShaping));
            if (! stemFiles.back()->open())
            {
                printError (err, stemFiles.back()->getError());
                return exitCouldNotWrite;
            }
            stems.push_back (stemFiles.back().get());
        }
    }

    // Finds the first stem whose WavOutput recorded an error; it is used only to explain a failed
    // render.
    const auto failedStem = [&stemFiles]() -> const WavOutput*
    {
        for (const auto& stem : stemFiles)
            if (stem->getError().isNotEmpty())
                return stem.get();
        return nullptr;
    };

    ProgressBar bar (err);
    // The callback is always passed in, but it draws only when stderr is a terminal; clear is then
    // a no-op if nothing was drawn.
    const auto rendered = render.renderTo (&wav, stems, [&] (double fraction) { if (showProgress) bar.show (fraction); },
                                           cancelled);
    bar.clear();

    if (! rendered)
    {
        // A failed render is blamed on the main file first, then on a stem; with no error recorded
        // anywhere, it is reported as an interruption with exit 130.
        if (wav.getError().isNotEmpty())
        {
            printError (err, wav.getError());
            return exitCouldNotWrite;
        }
        if (const auto* stem = failedStem())
        {
            printError (err, stem->getError());
            return exitCouldNotWrite;
        }
        printError (err, "interrupted; " + options.output.getFullPathName() + " was not written");
        return exitInterrupted;
    }

    // Commits happen only after a complete render, the main file before the stems, so an
    // interrupted run commits nothing.
    if (! wav.commit())
    {
        printError (err, wav.getError());
        return exitCouldNotWrite;
    }

    for (auto& stem : stemFiles)
    {
        if (! stem->commit())
        {
            printError (err, stem->getError());
            return exitCouldNotWrite;
        }
    }

    if (options.midiOutput != juce::File())
    {
        juce::String midiError;
        // The MIDI file is written last, taken from the renderer after the audio files have been
        // committed.
        if (! MidiExport::write (render.createMidiFile(), options.midiOutput, midiError))
        {
            printError (err, midiError);
            return exitCouldNotWrite;
        }
    }

    // The duration comes from the samples actually written: 352800 at 44100 Hz prints "8.00 s".
    const auto seconds = (double) render.getWrittenSamples() / options.sampleRate;
    out << "Wrote " << options.output.getFullPathName() << " (" << juce::String (seconds, 2) << " s, peak "
        << peakText (render.getPeak()) << " dBFS)\n";
    if (! stemFiles.empty())
        out << "Wrote " << OfflineRenderer::numStems << " stems into " << options.stemsFolder.getFullPathName() << "\n";
    if (options.midiOutput != juce::File())
        out << "Wrote " << options.midiOutput.getFullPathName() << "\n";
    out.flush();
    return exitWritten;
}
