#pragma once

#include "engine/OfflineRenderer.h"
#include "engine/RenderOptions.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <utility>

class OndrelProcessor;

// One export from the window: audio, stems or MIDI of what the sequencer plays, the song once through in song mode or
// a number of loops of the selected pattern in pattern mode. It renders with the offline renderer on its own thread
// and its own processor, made from a copy of the instrument's state, so the live sound and the transport never notice
// it. Every file goes through a temporary one: a cancelled or failed export leaves nothing under the chosen name.
class ExportJob : private juce::Thread
{
public:
    enum class Kind
    {
        audio,
        stems,
        midi
    };

    struct Request
    {
        Kind kind = Kind::audio;
        juce::File target; // the file; for stems the folder, made if missing
        int sampleRate = RenderOptions::defaultSampleRate;
        RenderOptions::SampleFormat format = RenderOptions::SampleFormat::int24;
        int loops = 1; // bars of the selected pattern, when the song does not play
    };

    enum class Outcome
    {
        running,
        written,
        cancelled,
        failed
    };

    // Message thread: copies the state, the play mode and the selected pattern of the live instrument.
    ExportJob (OndrelProcessor& live, const Request& request);

    // Cancels a running export and waits for its thread.
    ~ExportJob() override;

    // Starts the thread; false, with getError() set, when the copy could not be set up.
    bool start();

    void cancel() noexcept { cancelled.store (true); }

    // 0..1; any thread.
    double getProgress() const noexcept { return progress.load(); }
    Outcome getOutcome() const noexcept { return outcome.load(); }

    // Why it failed; read once the outcome is no longer running.
    const juce::String& getError() const noexcept { return error; }

    static constexpr int maxLoops = 999;

    // The MIDI file a MIDI export of the request writes, written at once on the calling thread (message thread).
    // False, with error set, when it could not be.
    static bool writeMidi (OndrelProcessor& live, const Request& request, juce::String& error);

    // What a song export plays: its first bar and how many bars. The song's loop range when it has one (so a part of
    // the song can be bounced on its own), otherwise the whole song once through.
    static std::pair<int, int> songRange (OndrelProcessor& live);

private:
    void run() override;
    Outcome renderAudio();

    Request request;
    std::unique_ptr<OfflineRenderer> renderer;
    std::atomic<bool> cancelled { false };
    std::atomic<double> progress { 0.0 };
    std::atomic<Outcome> outcome { Outcome::running };
    juce::String error;
};
