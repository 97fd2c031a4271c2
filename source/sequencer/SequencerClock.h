#pragma once

#include "sequencer/StepEvent.h"
#include "sequencer/TransportInfo.h"

#include <array>
#include <atomic>
#include <cstdint>

// The one transport of the instrument. Free-runs on its own tempo, started and stopped from the message thread,
// or follows a playing host. Each block it lists where sixteenth steps start and where their gates end, to the
// sample, with swing applied to the odd steps.
class SequencerClock
{
public:
    static constexpr int maxStepEvents = 64;

    // Audio thread ------------------------------------------------------------------------------------------------

    // Keeps tempo, swing, position and play state: a device change must not stop the music.
    void prepare (double newSampleRate) noexcept;

    // Fills events[0 .. eventCount) for a block of numSamples and sets stoppedThisBlock.
    void process (int numSamples, const TransportInfo& transport) noexcept;

    // Time of tick k in quarter notes: even ticks start step k/2, odd ticks end its gate.
    double tickTime (int64_t tick) const noexcept;

    // The sample of the block last processed on which a time in quarter notes falls, placed as ticks are (a time
    // already past gives 0); numSamples or more when it falls after the block. Meaningful only while playing.
    int64_t sampleOffsetOf (double beats) const noexcept;

    // Written by the engine before every block (tempo 20..400 BPM, swing 0.5 straight .. 0.75).
    double tempo = 120.0;
    float swing = 0.5f;

    // Results of the last process call, read by the engine.
    std::array<StepEvent, maxStepEvents> events {};
    int32_t eventCount = 0;
    bool stoppedThisBlock = false; // a running sequence stopped or restarted: release the sequenced note

    // Message thread ----------------------------------------------------------------------------------------------

    // Honoured at the next block unless a host transport is running; a start while playing restarts from step 0.
    void requestStart() noexcept { startRequested.store (true); }
    void requestStop() noexcept { stopRequested.store (true); }

    bool isPlaying() const noexcept { return publishedPlaying.load(); }
    bool isHostSynced() const noexcept { return publishedHostSynced.load(); }
    double getTempo() const noexcept { return publishedTempo.load(); }
    int getCurrentStep() const noexcept { return currentStep.load(); } // 0..15, -1 while stopped

    // The global index of the last step started (kept while stopped); patterns shorter than a bar need it to know
    // which of their steps plays.
    int64_t getCurrentGlobalStep() const noexcept { return currentGlobalStep.load(); }

private:
    double sampleRate = 44100.0;
    double positionBeats = 0.0; // at the start of the next block
    double blockStartBeats = 0.0; // position and speed of the block last processed
    double blockBeatsPerSample = 1.0;
    int64_t nextTick = 0;
    bool playing = false;
    bool hostSynced = false;
    bool needsRelocate = false;
    double relocateFrom = 0.0; // the first tick at or after this plays next after a relocation
    double uncertainSamples = 0.0; // this block: how far off a rounded host position may have put the count

    // Written by the message thread, consumed by the audio thread.
    std::atomic<bool> startRequested { false };
    std::atomic<bool> stopRequested { false };

    // Written by the audio thread, read by the editor.
    std::atomic<bool> publishedPlaying { false };
    std::atomic<bool> publishedHostSynced { false };
    std::atomic<double> publishedTempo { 120.0 };
    std::atomic<int32_t> currentStep { -1 };
    std::atomic<int64_t> currentGlobalStep { 0 };

    static_assert (std::atomic<double>::is_always_lock_free);
    static_assert (std::atomic<int64_t>::is_always_lock_free);
};
