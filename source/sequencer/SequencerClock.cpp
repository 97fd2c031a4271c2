#include "sequencer/SequencerClock.h"

#include "sequencer/FloorDivision.h"
#include "sequencer/TakePending.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
bool isOdd (int64_t value) noexcept { return (value % 2) != 0; }

// Beyond this a quarter-note position no longer resolves single ticks (and would overflow the tick counter), so
// such a host position is treated like no position at all. About 16 000 years at 120 BPM.
constexpr double maxHostPosition = 1.0e12;

bool isUsableHostPosition (double ppq) noexcept { return std::isfinite (ppq) && std::abs (ppq) <= maxHostPosition; }

} // namespace

void SequencerClock::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    eventCount = 0;
}

double SequencerClock::tickTime (int64_t tick) const noexcept
{
    // Odd steps are late by up to half a sixteenth; each gate lasts half of its own (swung) step.
    const double swingOffset = (swing - 0.5) * 0.5;
    const auto stepStart = [swingOffset] (int64_t step) { return 0.25 * (double) step + (isOdd (step) ? swingOffset : 0.0); };

    const auto step = floorDiv (tick, 2);
    const auto start = stepStart (step);

    if (! isOdd (tick))
        return start;

    return start + (stepStart (step + 1) - start) * 0.5;
}

int64_t SequencerClock::sampleOffsetOf (double beats) const noexcept
{
    const double offset = std::max (0.0, std::ceil ((beats - blockStartBeats) / blockBeatsPerSample - 0.0001));
    return offset < 4.0e18 ? static_cast<int64_t> (offset) : std::numeric_limits<int64_t>::max();
}

void SequencerClock::process (int numSamples, const TransportInfo& transport) noexcept
{
    eventCount = 0;
    stoppedThisBlock = false;

    double blockTempo = tempo;
    uncertainSamples = 0.0;

    if (transport.hostValid && transport.hostPlaying && isUsableHostPosition (transport.ppqPosition))
    {
        // Requests made while the host runs are dropped, not remembered for later.
        takePending (startRequested, false);
        takePending (stopRequested, false);

        // std::max with the floor first: a NaN tempo from the host falls back to the floor too.
        const double hostTempo = std::max (1.0, transport.hostBpm);
        const double hostBeatsPerSample = hostTempo / (sampleRate * 60.0);
        const double lead = std::max (0, transport.lookaheadSamples) * hostBeatsPerSample;
        const double hostPosition = transport.ppqPosition + lead;

        // Hosts round their positions (some to 1/1920 beat); the clock keeps counting on its own through such
        // rounding and takes the host's position only when it really jumps.
        const double tolerance = std::max (hostBeatsPerSample * 4.0, TransportInfo::roundingOfHostPositions);
        if (! (playing && hostSynced) || std::abs (hostPosition - positionBeats) > tolerance)
        {
            positionBeats = hostPosition;
            needsRelocate = true;
            // Steps between the host's position and the lead are late, not gone: they play at once.
            relocateFrom = transport.ppqPosition;

            // Starting the count on a rounded position, a tick that falls this close to the block's end may as well
            // be due at the start of the next one; there it waits for that block's word. Hosts split their blocks
            // where the music starts (Ardour pre-rolls by the latency), so that is where such a tick belongs.
            if (! transport.exactPosition)
                uncertainSamples = TransportInfo::roundingOfHostPositions * 0.5 / hostBeatsPerSample;
        }
        else if (transport.exactPosition)
        {
            // An exact position corrects what a rounded one started the count on, without a relocation: no step
            // is played twice, and one that is now due plays at once.
            positionBeats = hostPosition;
        }

        playing = true;
        hostSynced = true;
        blockTempo = hostTempo;
    }
    else
    {
        if (hostSynced)
        {
            hostSynced = false;
            stoppedThisBlock = stoppedThisBlock || playing;
            playing = false;
        }

        if (takePending (stopRequested, false))
        {
            stoppedThisBlock = stoppedThisBlock || playing;
            playing = false;
        }

        if (takePending (startRequested, false))
        {
            stoppedThisBlock = stoppedThisBlock || playing;
            playing = true;
            positionBeats = 0.0;
            relocateFrom = 0.0;
            nextTick = 0;
            needsRelocate = false;
        }
    }

    publishedPlaying.store (playing, std::memory_order_release);
    publishedHostSynced.store (hostSynced, std::memory_order_release);
    publishedTempo.store (blockTempo, std::memory_order_release);

    if (! playing)
    {
        currentStep.store (-1, std::memory_order_release);
        return;
    }

    const double beatsPerSample = blockTempo / (sampleRate * 60.0);
    blockBeatsPerSample = beatsPerSample;

    if (needsRelocate)
    {
        // Every tick lies within an eighth of a beat after k/8, so two ticks back is always early enough.
        auto tick = static_cast<int64_t> (std::floor (relocateFrom * 8.0)) - 2;
        while (tickTime (tick) < relocateFrom - 1.0e-9)
            ++tick;

        nextTick = tick;
        needsRelocate = false;
    }

    blockStartBeats = positionBeats;

    while (eventCount < maxStepEvents)
    {
        const auto tick = nextTick;
        const auto step = floorDiv (tick, 2);

        // Late ticks (a small host jump, or the event cap cut the last block short) play at the block start.
        const double offset = std::max (0.0, std::ceil ((tickTime (tick) - positionBeats) / beatsPerSample - 0.0001));
        if (offset >= numSamples || (hostSynced && offset > 0.0 && offset >= numSamples - uncertainSamples))
            break;

        const bool isStart = ! isOdd (tick);
        events[(size_t) eventCount++] = { isStart ? StepEventKind::StepStart : StepEventKind::GateEnd,
                                          static_cast<int32_t> (offset),
                                          step };

        if (isStart)
            currentGlobalStep.store (step, std::memory_order_release);
        if (isStart)
            currentStep.store (static_cast<int32_t> (floorMod (step, 16)), std::memory_order_release);

        ++nextTick;
    }

    positionBeats += numSamples * beatsPerSample;
}
