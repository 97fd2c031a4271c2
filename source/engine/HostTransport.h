#pragma once

#include "sequencer/TransportInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Turns what a host says of its transport each block into the clock's TransportInfo. Hosts differ: some give a
// quarter-note position every block, some only the sample time with the bar (an LV2 host need not send a beat
// position), and LV2 hosts speak only when the transport changes. Audio thread; one per processor.
class HostTransport
{
public:
    // Forgets the last block, as after prepare.
    void reset() noexcept;

    // position: what the host reported for this block, if anything. carryForward: a block without a report means
    // the transport went on as it was (LV2).
    TransportInfo next (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples,
                        double sampleRate, bool carryForward) noexcept;

    // The quarter-note position at a host's sample time, where the host gives no beat position: from the start of
    // the session at this tempo, kept within the bar the host names (4/4 when it names no time signature).
    static double positionFromTime (int64_t timeInSamples, double bpm, double sampleRate,
                                    const juce::Optional<int64_t>& bar,
                                    const juce::Optional<juce::AudioPlayHead::TimeSignature>& timeSignature) noexcept;

private:
    TransportInfo last;
    int lastBlockSamples = 0;
    bool lastTimeKnown = false;
    int64_t lastTimeInSamples = 0;
    bool lastReported = false;    // the host reported a position for the last block
    bool lastSaidPlaying = false; // and said it was rolling
};
