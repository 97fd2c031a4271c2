/*
 * Exports the live instrument offline. The constructor copies the live state, play mode and
 * pattern into an OfflineRenderer; start() sets the renderer up on the calling thread and only
 * then starts the thread, whose run() writes either a MIDI file or audio, as one WAV mix or one
 * WAV per stem. The thread reports through progress, outcome and error, and stops early when
 * cancelled is set. writeMidi builds a job it never starts and writes the MIDI on the caller's
 * thread.
 */
#include "engine/ExportJob.h"

#include "engine/MidiExport.h"
#include "engine/OndrelProcessor.h"
#include "engine/WavOutput.h"

#include <algorithm>
#include <vector>

ExportJob::ExportJob (OndrelProcessor& live, const Request& requested)
    : juce::Thread ("Ondrel export"), request (requested)
{
    auto& songPlayer = live.getEngine().getSongPlayer();
    const auto song = songPlayer.getMode() == PlayMode::Song;

    RenderOptions options;
    options.state = live.createStateTree();
    options.song = song;
    options.pattern = songPlayer.getSelectedPattern();
    // In pattern mode the requested loops, kept in 1..maxLoops, set the bar count; song mode
    // replaces it with the song's range.
    options.bars = std::clamp (request.loops, 1, maxLoops);
    if (song)
    {
        const auto range = songRange (live);
        options.songStartBar = range.first;
        options.bars = range.second;
    }
    options.sampleRate = request.sampleRate;
    options.format = request.format;
    renderer = std::make_unique<OfflineRenderer> (options);
}

std::pair<int, int> ExportJob::songRange (OndrelProcessor& live)
{
    auto& engine = live.getEngine();
    const auto length = engine.getPatternBank().getChainLength();
    const auto loop = engine.getSongPlayer().getLoop();
    // An active loop that starts inside the chain is cut at the chain's end: first 2, last 9,
    // length 6 gives { 2, 4 }, bars 2 to 5. Otherwise the whole chain is exported.
    if (loop.isOn() && loop.first < length)
        return { loop.first, std::min (loop.last, length - 1) - loop.first + 1 };
    return { 0, length };
}

ExportJob::~ExportJob()
{
    // Cancelling first lets the render stop early; stopThread (-1) then waits with no timeout, so
    // run() has ended before the renderer and files are destroyed.
    cancel();
    stopThread (-1);
}

bool ExportJob::start()
{
    // The copy's processor is made here, on the message thread, as every processor is.
    if (! renderer->setUp())
    {
        error = renderer->getError();
        outcome.store (Outcome::failed);
        return false;
    }

    startThread();
    return true;
}

bool ExportJob::writeMidi (OndrelProcessor& live, const Request& request, juce::String& error)
{
    auto midiRequest = request;
    midiRequest.kind = Kind::midi;
    ExportJob job (live, midiRequest);
    if (! job.renderer->setUp())
    {
        error = job.renderer->getError();
        return false;
    }
    return MidiExport::write (job.renderer->createMidiFile(), request.target, error);
}

void ExportJob::run()
{
    if (request.kind == Kind::midi)
    {
        // Progress reaches 1 whether or not the file was written; the outcome tells which.
        const auto written = MidiExport::write (renderer->createMidiFile(), request.target, error);
        progress.store (1.0);
        outcome.store (written ? Outcome::written : Outcome::failed);
        return;
    }

    outcome.store (renderAudio());
}

ExportJob::Outcome ExportJob::renderAudio()
{
    const auto sampleRate = (double) request.sampleRate;
    std::vector<std::unique_ptr<WavOutput>> files;

    if (request.kind == Kind::stems)
    {
        if (! request.target.isDirectory() && ! request.target.createDirectory())
        {
            error = "could not write " + request.target.getFullPathName() + ": not a folder that can be made";
            return Outcome::failed;
        }
        for (int k = 0; k < OfflineRenderer::numStems; ++k)
            files.push_back (std::make_unique<WavOutput> (request.target.getChildFile (OfflineRenderer::stemName (k) + ".wav"),
                                                          sampleRate, 2, request.format));
    }
    else
    {
        files.push_back (std::make_unique<WavOutput> (request.target, sampleRate, 2, request.format));
    }

    std::vector<WavOutput*> stems;
    for (auto& file : files)
    {
        if (! file->open())
        {
            error = file->getError();
            return Outcome::failed;
        }
        stems.push_back (file.get());
    }

    // A mix export passes no stems and a stems export no mix, so the renderer writes one kind
    // only.
    auto* mix = request.kind == Kind::stems ? nullptr : files.front().get();
    if (mix != nullptr)
        stems.clear();

    const auto rendered = renderer->renderTo (mix, stems, [this] (double fraction) { progress.store (fraction); }, cancelled);

    // An unfinished render counts as failed when some file reports an error, and as cancelled
    // otherwise.
    if (! rendered)
    {
        for (auto& file : files)
            if (file->getError().isNotEmpty())
            {
                error = file->getError();
                return Outcome::failed;
            }
        return Outcome::cancelled;
    }

    // Files are committed only after the whole render; the first commit that fails ends the
    // export.
    for (auto& file : files)
    {
        if (! file->commit())
        {
            error = file->getError();
            return Outcome::failed;
        }
    }

    progress.store (1.0);
    return Outcome::written;
}
