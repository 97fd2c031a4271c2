#pragma once

// Host transport as seen at the first sample of one block; built fresh for every block.
struct TransportInfo
{
    // Hosts that count in ticks round their positions to 1/1920 beat or so; two of those.
    static constexpr double roundingOfHostPositions = 1.0 / 960.0;

    bool hostValid = false;   // the host reported a quarter-note position
    bool hostPlaying = false; // meaningful only when hostValid
    double hostBpm = 120.0;   // stays 120 when the host gives no tempo
    double ppqPosition = 0.0;
    bool exactPosition = false; // worked out from the host's sample time, not rounded by the host

    // The plug-in's reported latency. A host that compensates it feeds the track's MIDI this much early but reports
    // the plain timeline position, so the steps run this far ahead of the position to leave the limiter on its grid.
    int lookaheadSamples = 0;
};
