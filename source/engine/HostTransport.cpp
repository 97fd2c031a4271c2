#include "engine/HostTransport.h"

#include <cmath>

void HostTransport::reset() noexcept
{
    last = {};
    lastBlockSamples = 0;
    lastTimeKnown = false;
    lastTimeInSamples = 0;
    lastReported = false;
    lastSaidPlaying = false;
}

double HostTransport::positionFromTime (int64_t timeInSamples, double bpm, double sampleRate,
                                        const juce::Optional<int64_t>& bar,
                                        const juce::Optional<juce::AudioPlayHead::TimeSignature>& timeSignature) noexcept
{
    const double fromTime = (double) timeInSamples * bpm / (60.0 * sampleRate);
    if (! bar.hasValue())
        return fromTime;

    // Before the session's start (a host's pre-roll) the host still names bar 0.
    if (fromTime < 0.0 && *bar <= 0)
        return fromTime;

    double beatsPerBar = 4.0;
    if (timeSignature.hasValue() && timeSignature->numerator > 0 && timeSignature->denominator > 0)
        beatsPerBar = timeSignature->numerator * 4.0 / timeSignature->denominator;

    // A tempo change earlier in the session puts the time's own count in another bar; the host's bar is right,
    // and the place within it is the best the time can still tell.
    const double barStart = (double) *bar * beatsPerBar;
    const double withinBar = fromTime - barStart;
    if (withinBar > -1.0e-9 && withinBar < beatsPerBar)
        return fromTime;

    const double wrapped = std::fmod (fromTime, beatsPerBar);
    return barStart + (wrapped < 0.0 ? wrapped + beatsPerBar : wrapped);
}

TransportInfo HostTransport::next (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples,
                                   double sampleRate, bool carryForward) noexcept
{
    TransportInfo transport;
    bool saidPlaying = false;
    bool timeKnown = false;
    int64_t timeInSamples = 0;

    if (position.hasValue())
    {
        transport.hostPlaying = saidPlaying = position->getIsPlaying();
        transport.hostBpm = position->getBpm().orFallback (120.0);

        // A tempo that is not a number counts as no tempo; it would poison every position after it.
        if (! std::isfinite (transport.hostBpm) || transport.hostBpm <= 0.0)
            transport.hostBpm = 120.0;

        if (const auto time = position->getTimeInSamples())
        {
            timeKnown = true;
            timeInSamples = *time;

            // A host that says twice running that it stands while its time runs on is rolling into its start:
            // Ardour pre-rolls an LV2 plug-in by its latency with the speed still at 0, and the first step is due
            // in that pre-roll. (A stop reported where the rolling time had got to is a stop.)
            if (! transport.hostPlaying && lastReported && ! lastSaidPlaying && lastTimeKnown && lastBlockSamples > 0
                && timeInSamples == lastTimeInSamples + lastBlockSamples)
                transport.hostPlaying = true;
        }

        if (const auto ppq = position->getPpqPosition())
        {
            transport.hostValid = true;
            transport.ppqPosition = *ppq;

            // Hosts that count in ticks hand over a rounded position, and the clock keeps counting from the one it
            // starts on. Where the sample time at the tempo tells the same position but for that rounding (a session
            // without tempo changes), it tells it exactly.
            if (timeKnown && sampleRate > 0.0)
            {
                const double fromTime = (double) timeInSamples * transport.hostBpm / (60.0 * sampleRate);
                if (std::abs (fromTime - *ppq) < TransportInfo::roundingOfHostPositions)
                {
                    transport.ppqPosition = fromTime;
                    transport.exactPosition = true;
                }
            }
        }
        else if (timeKnown && sampleRate > 0.0)
        {
            transport.hostValid = true;
            transport.exactPosition = true;

            // Rolling on from the last block, the position is counted on at the tempo, so that a tempo change
            // moves nothing; after a start or a locate it is worked out from the time and the bar.
            if (last.hostValid && last.hostPlaying && lastTimeKnown
                && timeInSamples == lastTimeInSamples + lastBlockSamples)
                transport.ppqPosition = last.ppqPosition + lastBlockSamples * last.hostBpm / (60.0 * sampleRate);
            else
                transport.ppqPosition = positionFromTime (timeInSamples, transport.hostBpm, sampleRate,
                                                          position->getBarCount(), position->getTimeSignature());
        }
    }

    if (! transport.hostValid && carryForward && last.hostValid)
    {
        transport = last;
        timeKnown = lastTimeKnown;
        timeInSamples = lastTimeInSamples;
        if (transport.hostPlaying && sampleRate > 0.0)
        {
            transport.ppqPosition += lastBlockSamples * transport.hostBpm / (60.0 * sampleRate);
            timeInSamples += lastBlockSamples;
        }
    }

    lastReported = position.hasValue();
    lastSaidPlaying = saidPlaying;
    last = transport;
    lastBlockSamples = numSamples;
    lastTimeKnown = timeKnown;
    lastTimeInSamples = timeInSamples;
    return transport;
}
